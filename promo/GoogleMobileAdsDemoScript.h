#pragma once
// The ads controller: one long-lived component that starts the rewarded-video service, plays
// a video when the player asks for a continue after a crash and turns its outcome into a
// continue or the end of the run. It also fetches the two remote documents once per launch
// (the cross-promotion poster and the version notice) and holds what they said, and opens
// the maker's developer page for the shop's More games.
//
// Only one lives: the first one made keeps `Instance` and survives scene loads; a later copy
// removes its object at creation and runs nothing. Everything runs on the main thread; the
// service's events arrive there too.

#include "platform/ads/Ads.h"
#include "platform/render/Handles.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

class GoogleMobileAdsDemoScript : public platform::Component,
                                  public platform::RewardedVideoListener {
public:
    // The one live controller; empty until the first one is created.
    static platform::Ref<GoogleMobileAdsDemoScript> Instance;
    // The key that identifies the game to the ad mediation service (a build setting).
    static std::string appKey;
    // The game's own store page (rate now, update) and the maker's developer page: build
    // settings (Device::StorePage); empty when the build has none.
    static const std::string& applink();
    static const std::string& developerPage();

    // The not-available notice; shown here, closed by its own control.
    platform::Ref<platform::GameObject> videoNotAvailable;
    // The update dialog (with VersionInfo).
    platform::Ref<platform::GameObject> updateVersionInfo;

    // What the cross-promotion document said.
    std::string applinkURLAndroid;
    std::string applinkURLIOS;    // kept, not used
    std::string marketingAppName; // kept, not used
    bool marketingFlag = false;
    platform::TextureHandle marketingTexture;
    glm::ivec2 marketingTextureSize{0};

    // What the version document said.
    std::string versionMSG; // kept, not shown
    std::string versionCode;
    bool isForceUpdate = false;
    int32_t adsCount = 2; // kept, not used

    // The two document addresses every controller is made with: the build's settings unless a
    // run gave others (--promo-url, --version-url). Empty: that document is not fetched.
    static void SetDocumentAddresses(std::string promo, std::string version);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // The continue offer's watch control: a video if one is ready, else the notice.
    void Show_R();
    // Opens the maker's developer page.
    void MoreGames();
    // Opens the game's own store page (nothing in the scene calls it; the rate-us panel has
    // its own action).
    void RateUs();

    // The rewarded-video events.
    void RewardedVideoAdOpenedEvent() override;
    void RewardedVideoAdRewardedEvent(const platform::AdPlacement& ssp) override;
    void RewardedVideoAdClosedEvent() override;
    void RewardedVideoAdShowFailedEvent(const platform::AdError& error) override;
    void RewardedVideoAvailabilityChangedEvent(bool canShowAd) override;
    void RewardedVideoAdStartedEvent() override;
    void RewardedVideoAdEndedEvent() override;
    void RewardedVideoAdClickedEvent(const platform::AdPlacement& ssp) override;

    // Whether the update dialog is up.
    bool UpdateDialogShowing() const;
    bool IsRewardedComplete() const { return isRewardedComplete; }

    static void Describe(platform::TypeBuilder<GoogleMobileAdsDemoScript>& t);

private:
    // The configuration routine: the cross-promotion document, then the version document.
    platform::Routine getAllData();
    // The poster routine, started by getAllData once the cross-promotion document parsed.
    platform::Routine getTexture();
    // Steps 3-4 and 7-9 of the configuration routine; false when the routine ends there.
    bool TakePromoDocument(std::string_view body);
    void TakeVersionDocument(std::string_view body);
    void FreeTexture();

    bool isRewardedComplete = false;
    bool duplicate_ = false;
    std::string base_urlget;
    std::string versionLink;
    std::string MainString;
    std::vector<std::string> splitedString;
    std::string texturelinkURL;
    std::string versionString;
    std::vector<std::string> splitedVersion;
};
