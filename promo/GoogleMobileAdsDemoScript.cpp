/*
 * Runs the game's rewarded videos, its cross-promotion poster and its version check from one
 * object that outlives scene changes. Awake settles which instance stays and takes the document
 * addresses; Start then registers it with the ad service and begins fetching. The promotion
 * document is handled first and can end the routine before the version document is requested,
 * while the poster's picture downloads in a coroutine of its own. The ad callbacks, the poster and
 * the update dialog all share the global time scale, so closing a video restarts time only when
 * neither of the other two is showing.
 */
#include "promo/GoogleMobileAdsDemoScript.h"

#include "BuildConfig.h"
#include "platform/audio/Audio.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/net/Http.h"
#include "platform/render/RenderSystem.h"
#include "platform/time/Time.h"
#include "platform/ui/RawImage.h"
#include "promo/MarketingScript.h"
#include "promo/RemoteDocument.h"
#include "ship/MYPlayerScript.h"

#include <utility>

namespace {

// Added to both document addresses, to ask for tab-separated text.
constexpr std::string_view kQuery = "output=tsv";

// A local static is built on the first call, so it does not depend on the order in which globals
// are initialised. The reference is mutable so that SetDocumentAddresses can replace the value.
std::string& PromoAddress() {
    static std::string address = platform::build::kPromoDocumentUrl;
    return address;
}

std::string& VersionAddress() {
    static std::string address = platform::build::kVersionDocumentUrl;
    return address;
}

// Stops game time by scaling it to 0. RewardedVideoAdClosedEvent is where this class sets it back
// to 1.
void Freeze() {
    platform::Time::setTimeScale(0.0f);
}

// False when there is no marketing script, when its canvas is not set, or when the canvas is
// inactive in the hierarchy.
bool PosterShowing() {
    MarketingScript* marketing = MarketingScript::Instance.Get();
    platform::GameObject* poster =
        marketing != nullptr ? marketing->marketingCanvas.Get() : nullptr;
    return poster != nullptr && poster->ActiveInHierarchy();
}

// The advertiser identifier is personal: the log shows only its last four characters.
std::string Masked(const std::string& id) {
    if (id.empty()) {
        return "none";
    }
    return "..." + (id.size() > 4 ? id.substr(id.size() - 4) : id);
}

// A document is logged by its start and its length, never whole: the log is kept from
// launch to launch, and a document may be of any size.
std::string DataLine(std::string_view body) {
    constexpr size_t kQuoted = 200;
    if (body.size() <= kQuoted) {
        return "Data : " + std::string(body);
    }
    size_t cut = kQuoted;
    // UTF-8 continuation bytes have the form 10xxxxxx. If a three-byte character fills bytes 199
    // to 201, the byte at 200 is a continuation, so the cut moves back to 199 and the character is
    // left out whole. The index is in range because the body is longer than 200 here.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) {
        --cut; // not in the middle of a UTF-8 character
    }
    return "Data : " + std::string(body.substr(0, cut)) + "... (" + std::to_string(body.size()) +
           " bytes)";
}

void LogFailure(const platform::WebRequest& request) {
    platform::Log::Info("Error : " + std::string(request.Error()));
    platform::Log::Info("Not Connected");
}

} // namespace

platform::Ref<GoogleMobileAdsDemoScript> GoogleMobileAdsDemoScript::Instance;
std::string GoogleMobileAdsDemoScript::appKey = platform::build::kAdsAppKey;
const std::string& GoogleMobileAdsDemoScript::applink() {
    return platform::Device::StorePage();
}

const std::string& GoogleMobileAdsDemoScript::developerPage() {
    return platform::Device::DeveloperPage();
}

// Takes effect only for an instance whose Awake has yet to run, since Awake copies both addresses
// into its fields.
void GoogleMobileAdsDemoScript::SetDocumentAddresses(std::string promo, std::string version) {
    PromoAddress() = std::move(promo);
    VersionAddress() = std::move(version);
}

// Publishes statics, fields and operations under string names. The names are separate from the C++
// members, so renaming a member does not change the name it is published under.
void GoogleMobileAdsDemoScript::Describe(platform::TypeBuilder<GoogleMobileAdsDemoScript>& t) {
    t.Static("Instance", &GoogleMobileAdsDemoScript::Instance);
    t.Static("appKey", &GoogleMobileAdsDemoScript::appKey);
    t.Field("videoNotAvailable", &GoogleMobileAdsDemoScript::videoNotAvailable);
    t.Field("updateVersionInfo", &GoogleMobileAdsDemoScript::updateVersionInfo);
    t.Field("isRewardedComplete", &GoogleMobileAdsDemoScript::isRewardedComplete);
    t.Field("base_urlget", &GoogleMobileAdsDemoScript::base_urlget);
    t.Field("versionLink", &GoogleMobileAdsDemoScript::versionLink);
    t.Field("MainString", &GoogleMobileAdsDemoScript::MainString);
    t.Field("splitedString", &GoogleMobileAdsDemoScript::splitedString);
    t.Field("texturelinkURL", &GoogleMobileAdsDemoScript::texturelinkURL);
    t.Field("applinkURLAndroid", &GoogleMobileAdsDemoScript::applinkURLAndroid);
    t.Field("applinkURLIOS", &GoogleMobileAdsDemoScript::applinkURLIOS);
    t.Field("marketingAppName", &GoogleMobileAdsDemoScript::marketingAppName);
    t.Field("marketingFlag", &GoogleMobileAdsDemoScript::marketingFlag);
    t.Field("versionString", &GoogleMobileAdsDemoScript::versionString);
    t.Field("splitedVersion", &GoogleMobileAdsDemoScript::splitedVersion);
    t.Field("versionMSG", &GoogleMobileAdsDemoScript::versionMSG);
    t.Field("versionCode", &GoogleMobileAdsDemoScript::versionCode);
    t.Field("isForceUpdate", &GoogleMobileAdsDemoScript::isForceUpdate);
    t.Field("adsCount", &GoogleMobileAdsDemoScript::adsCount);
    t.Op("Show_R", &GoogleMobileAdsDemoScript::Show_R);
    t.Op("MoreGames", &GoogleMobileAdsDemoScript::MoreGames);
    t.Op("RateUs", &GoogleMobileAdsDemoScript::RateUs);
}

void GoogleMobileAdsDemoScript::Awake() {
    // The first instance wins. A later one marks itself and destroys its object without touching
    // Instance or the shared state.
    if (Instance != nullptr && Instance.Get() != this) {
        // Start and OnDestroy test this flag, so that a duplicate neither registers with the ad
        // service nor clears up what belongs to the surviving instance.
        duplicate_ = true;
        platform::Destroy(&gameObject());
        return;
    }
    Instance = this;
    // Keeps the object across scene loads, so the ad listener and the fetched data last beyond the
    // first scene.
    gameObject().DontDestroyOnLoad();
    base_urlget = PromoAddress();
    versionLink = VersionAddress();
}

void GoogleMobileAdsDemoScript::Start() {
    if (duplicate_) {
        return;
    }
    if (platform::Ads* ads = platform::Ads::Current()) {
        ads->SetClientSideCallbacks(true);
        const std::string advertiserId = ads->AdvertiserId();
        platform::Log::Info("GoogleMobileAdsDemoScript: advertiser id " + Masked(advertiserId));
        ads->ValidateIntegration();
        ads->SetUserId(advertiserId);
        // Registered before Init, so that events raised during initialisation already have a
        // listener.
        ads->SetRewardedVideoListener(this);
        ads->Init(appKey);
    } else {
        platform::Log::Warning("GoogleMobileAdsDemoScript: no ad service in this build; "
                               "no rewarded videos");
    }
    // Runs with or without an ad service: the poster and the version check do not depend on one.
    StartCoroutine(getAllData());
}

void GoogleMobileAdsDemoScript::OnDestroy() {
    if (duplicate_) {
        return;
    }
    platform::Ads* ads = platform::Ads::Current();
    // Clears the listener only while it is still this object, so one registered later by someone
    // else is kept.
    if (ads != nullptr && ads->Listener() == this) {
        ads->SetRewardedVideoListener(nullptr);
    }
    FreeTexture();
}

// Does nothing when no texture is held, and resets the handle at the end, so it can be called
// repeatedly.
void GoogleMobileAdsDemoScript::FreeTexture() {
    if (!marketingTexture) {
        return;
    }
    if (MarketingScript* marketing = MarketingScript::Instance.Get()) {
        // The poster lets go of the handle before the texture is destroyed, or it would go on
        // drawing with a dead one. A poster that already shows another texture is left alone.
        if (platform::RawImage* image = marketing->posterImage.Get();
            image != nullptr && image->Texture() == marketingTexture) {
            image->SetTexture({});
        }
    }
    if (platform::RenderSystem* render = platform::RenderSystem::Current()) {
        render->GetRenderer().DestroyTexture(marketingTexture);
    }
    marketingTexture = {};
}

void GoogleMobileAdsDemoScript::OnApplicationPause(bool paused) {
    if (platform::Ads* ads = platform::Ads::Current()) {
        ads->OnApplicationPause(paused);
    }
}

// Shows a video if one is ready; otherwise, or with no ad service, it brings up the notice that
// none is available.
void GoogleMobileAdsDemoScript::Show_R() {
    platform::Ads* ads = platform::Ads::Current();
    if (ads != nullptr && ads->IsRewardedVideoAvailable()) {
        ads->ShowRewardedVideo();
        return;
    }
    if (platform::GameObject* notice = videoNotAvailable.Get()) {
        notice->SetActive(true);
    } else {
        platform::Log::Warning("GoogleMobileAdsDemoScript: no video ready and videoNotAvailable "
                               "is not set");
    }
}

void GoogleMobileAdsDemoScript::MoreGames() {
    platform::Device::OpenUrl(developerPage());
}

void GoogleMobileAdsDemoScript::RateUs() {
    platform::Device::OpenUrl(applink());
}

// Needs the whole hierarchy active: a dialog switched on under an inactive parent does not count
// as showing.
bool GoogleMobileAdsDemoScript::UpdateDialogShowing() const {
    const platform::GameObject* dialog = updateVersionInfo.Get();
    return dialog != nullptr && dialog->ActiveInHierarchy();
}

// ---------------------------------------------------------------------------------------
// Rewarded-video events

void GoogleMobileAdsDemoScript::RewardedVideoAdOpenedEvent() {
    platform::Log::Info("GoogleMobileAdsDemoScript: rewarded video opened");
    // Sound and game time are both held while the video is open. RewardedVideoAdClosedEvent undoes
    // them, the time scale only under its own condition.
    platform::Audio::Current().SetGlobalPause(true);
    Freeze();
}

// A reward that comes after the close still continues the run, and leaves the flag set
// until the next close.
void GoogleMobileAdsDemoScript::RewardedVideoAdRewardedEvent(const platform::AdPlacement& ssp) {
    platform::Log::Info("GoogleMobileAdsDemoScript: rewarded " + std::to_string(ssp.rewardAmount) +
                        " " + ssp.rewardName);
    // Without a ship there is no run to continue, so the flag stays as it was.
    if (MYPlayerScript* ship = MYPlayerScript::Instance.Get()) {
        isRewardedComplete = true;
        ship->OnVideoAdsClick();
    }
}

void GoogleMobileAdsDemoScript::RewardedVideoAdClosedEvent() {
    platform::Log::Info("GoogleMobileAdsDemoScript: rewarded video closed");
    // Closing without a reward ends the run. When the reward came first, the flag is set and the
    // run goes on.
    if (!isRewardedComplete) {
        if (MYPlayerScript* ship = MYPlayerScript::Instance.Get()) {
            ship->OnGameOver();
        }
    }
    // Cleared for the next video, which would otherwise count as rewarded from the start.
    isRewardedComplete = false;
    platform::Audio::Current().SetGlobalPause(false);
    // The poster or the update dialog keeps the game held if either is up.
    if (!UpdateDialogShowing() && !PosterShowing()) {
        platform::Time::setTimeScale(1.0f);
    }
}

void GoogleMobileAdsDemoScript::RewardedVideoAdShowFailedEvent(const platform::AdError& error) {
    platform::Log::Warning("GoogleMobileAdsDemoScript: rewarded video failed to show: " +
                           std::to_string(error.code) + " " + error.description);
}

void GoogleMobileAdsDemoScript::RewardedVideoAvailabilityChangedEvent(bool canShowAd) {
    platform::Log::Info(std::string("GoogleMobileAdsDemoScript: rewarded video available: ") +
                        (canShowAd ? "true" : "false"));
}

void GoogleMobileAdsDemoScript::RewardedVideoAdStartedEvent() {
    platform::Log::Info("GoogleMobileAdsDemoScript: rewarded video started");
}

void GoogleMobileAdsDemoScript::RewardedVideoAdEndedEvent() {
    platform::Log::Info("GoogleMobileAdsDemoScript: rewarded video ended");
}

void GoogleMobileAdsDemoScript::RewardedVideoAdClickedEvent(const platform::AdPlacement& ssp) {
    platform::Log::Info("GoogleMobileAdsDemoScript: rewarded video clicked (" + ssp.placementName +
                        ")");
}

// ---------------------------------------------------------------------------------------
// Remote documents

// Both requests are made at once; the version request is sent only once the cross-promotion
// one has finished, and only if that document did not end the routine.
platform::Routine GoogleMobileAdsDemoScript::getAllData() {
    platform::WebRequest promo =
        platform::WebRequest::Get(platform::WithQuery(base_urlget, kQuery));
    platform::WebRequest version =
        platform::WebRequest::Get(platform::WithQuery(versionLink, kQuery));
    promo.Send();
    co_await promo;
    // A failed promotion request is only logged, and the version check still goes ahead. A
    // document that arrived but is incomplete ends the routine instead.
    if (promo.HasError()) {
        LogFailure(promo);
    } else if (!TakePromoDocument(promo.Text())) {
        co_return;
    }
    promo.Dispose();

    version.Send();
    co_await version;
    if (version.HasError()) {
        LogFailure(version);
        co_return;
    }
    TakeVersionDocument(version.Text());
}

// Returns whether getAllData may go on to the version check. An empty body counts as nothing to
// promote and returns true; a document that cannot be read to its end returns false.
bool GoogleMobileAdsDemoScript::TakePromoDocument(std::string_view body) {
    platform::Log::Info(DataLine(body));
    MainString = std::string(body);
    if (MainString.empty()) {
        return true;
    }
    promo::PromoDocument doc = promo::ReadPromoDocument(MainString);
    splitedString = std::move(doc.fields);
    // Each value is copied only if it was read, and before the completeness test. An incomplete
    // document therefore still updates the fields it did supply, while the others keep their
    // earlier values.
    if (doc.texturelinkURL) {
        texturelinkURL = *doc.texturelinkURL;
    }
    if (doc.applinkURLAndroid) {
        applinkURLAndroid = *doc.applinkURLAndroid;
    }
    if (doc.applinkURLIOS) {
        applinkURLIOS = *doc.applinkURLIOS;
    }
    if (doc.marketingAppName) {
        marketingAppName = *doc.marketingAppName;
    }
    if (!doc.Complete()) {
        platform::Log::Warning("GoogleMobileAdsDemoScript: the cross-promotion document stops "
                               "being read at " +
                               doc.problem + "; no poster and no version check this launch");
        return false;
    }
    // Safe to dereference only after the Complete test above has passed.
    marketingFlag = *doc.marketingFlag;
    // Started as a separate coroutine, so the version check does not wait for the picture to
    // download. The flag and the address it uses are already set at this point.
    StartCoroutine(getTexture());
    return true;
}

// Works like the promotion document: the raw text and whatever was read are kept, but only a
// complete document leads to the comparison. An empty body changes nothing beyond versionString.
void GoogleMobileAdsDemoScript::TakeVersionDocument(std::string_view body) {
    platform::Log::Info(DataLine(body));
    versionString = std::string(body);
    if (versionString.empty()) {
        return;
    }
    promo::VersionDocument doc = promo::ReadVersionDocument(versionString);
    splitedVersion = std::move(doc.fields);
    if (doc.versionMSG) {
        versionMSG = *doc.versionMSG;
    }
    if (doc.versionCode) {
        versionCode = *doc.versionCode;
    }
    if (doc.isForceUpdate) {
        isForceUpdate = *doc.isForceUpdate;
    }
    if (!doc.Complete()) {
        platform::Log::Warning("GoogleMobileAdsDemoScript: the version document stops being "
                               "read at " +
                               doc.problem + "; no version check this launch");
        return;
    }
    adsCount = *doc.adsCount;
    // An exact comparison: any difference, older, newer or only written differently, asks.
    if (platform::Device::AppVersion() != versionCode) {
        if (platform::GameObject* dialog = updateVersionInfo.Get()) {
            dialog->SetActive(true);
        } else {
            platform::Log::Warning("GoogleMobileAdsDemoScript: updateVersionInfo is not set");
        }
        Freeze();
    }
}

// The picture is fetched whatever the flag says; the flag only decides whether it is shown.
platform::Routine GoogleMobileAdsDemoScript::getTexture() {
    platform::WebRequest download = platform::WebRequest::GetTexture(texturelinkURL);
    download.Send();
    co_await download;
    if (!download.HasError()) {
        // Releases the picture held so far before its handle is overwritten, since nothing else
        // would destroy it afterwards.
        FreeTexture();
        // The size is read while the request still holds the texture. After TakeTexture this
        // object keeps the handle, and FreeTexture destroys it.
        marketingTextureSize = download.TextureSize();
        marketingTexture = download.TakeTexture();
        MarketingScript* marketing = MarketingScript::Instance.Get();
        // With the flag off, the texture is still kept in marketingTexture, but the poster stays
        // as it is and the game is not held.
        if (marketing != nullptr && marketingFlag) {
            if (platform::RawImage* image = marketing->posterImage.Get()) {
                image->SetTexture(marketingTexture, marketingTextureSize);
            }
            if (platform::GameObject* poster = marketing->marketingCanvas.Get()) {
                poster->SetActive(true);
            }
            Freeze();
        }
    } else {
        platform::Log::Warning("error:" + std::string(download.Error()));
    }
    download.Dispose();
}
