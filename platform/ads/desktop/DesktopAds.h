#pragma once
// The desktop's own rewarded "video": a full-screen overlay that plays about six seconds of
// the game's attract flight (a camera gliding down the tunnel from where the game's main
// camera stands, drawn by the engine like any frame), with a countdown, a progress bar and
// a close control; the back action (Escape) presses it. Watched to the end it reports opened, started,
// ended, rewarded and closed; closed early, opened and closed. It runs on real time, since
// the game holds its own time at 0 while a video is up; like a phone's ad service it stands
// still while the application is away (focus lost, in the background) and plays on from
// where it stood when the application comes back.
//
// Availability turns true a moment after Init and again a moment after each video. The
// advertiser identifier is a random one made on first use and kept in the settings store.

#include "platform/ads/Ads.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/scene/World.h"

#include <string>

namespace platform {

class Camera;
class Text;
class UiImage;
class DesktopAds;

// The overlay while it plays; made and removed by DesktopAds.
class RewardedVideoOverlay : public Component {
public:
    static constexpr float kSeconds = 6.0f;
    static constexpr float kFlightSpeed = 30.0f; // world units a second down the tunnel

    void Update() override;
    // The close control (and the back action): ends the video early, without a reward.
    void Close();
    float Elapsed() const { return elapsed_; }

    static void Describe(TypeBuilder<RewardedVideoOverlay>& t);

private:
    friend class DesktopAds;
    DesktopAds* service_ = nullptr;
    Ref<GameObject> flight_;
    Ref<Text> countdown_;
    Ref<UiImage> progress_;
    float elapsed_ = 0.0f;
    int shownSecond_ = -1;
};

class DesktopAds final : public Ads, public EngineSystem {
public:
    static constexpr float kAvailableAfter = 1.0f; // seconds of real time
    static constexpr const char* kAdvertiserIdKey = "adsAdvertiserId";

    std::string AdvertiserId() override;
    void Init(std::string_view appKey) override;
    bool IsRewardedVideoAvailable() const override { return available_; }
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool paused) override { away_ = paused; }
    bool Away() const { return away_; }
    // The flight's camera while the overlay plays.
    const Transform* VideoViewpoint() const override;

    // Counts real time towards availability.
    void BeginFrame() override;
    // Makes the service ready or not at once (scripts and demos); the usual moment-later
    // readiness after a video still follows.
    void SetAvailableNow(bool available) {
        untilAvailable_ = -1.0f;
        SetAvailable(available);
    }
    // The overlay on screen, or null.
    RewardedVideoOverlay* Playing() const { return overlay_.Get(); }

private:
    friend class RewardedVideoOverlay;
    void Finish(bool watched);
    void SetAvailable(bool available);

    Ref<RewardedVideoOverlay> overlay_;
    bool initialised_ = false;
    bool available_ = false;
    bool away_ = false;
    float untilAvailable_ = -1.0f; // < 0: not counting
};

// The overlay's type, for its close control's wiring.
void RegisterAdsTypes(TypeRegistry& registry);

} // namespace platform
