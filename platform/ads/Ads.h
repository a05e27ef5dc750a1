#pragma once
// The ad mediation service, rewarded video only. The game asks whether a video is ready,
// asks for it to be shown, and hears how it went through the listener's events, which every
// backend delivers on the main thread, in the service's own order: a video watched to the end
// is opened, started, ended, rewarded and closed; one closed early is opened and closed.
//
// Backends: desktop/ (a built-in full-screen "video" of the game's own tunnel flight with a
// close control) and scripted/ (tests say what the service does). Phone builds put the
// mediation SDK behind the same class; the calls the game makes at start-up (client-side
// reward callbacks, the integration check, the user id) exist for it and do nothing here
// unless a backend overrides them.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Transform;

// Where a reward came from: its name and amount as the service reports them.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;
    int32_t rewardAmount = 0;
};

struct AdError {
    int32_t code = 0;
    std::string description;
};

// What the game hears. Every event has an empty default.
class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void RewardedVideoAdOpenedEvent() {}
    virtual void RewardedVideoAdRewardedEvent(const AdPlacement& /*placement*/) {}
    virtual void RewardedVideoAdClosedEvent() {}
    virtual void RewardedVideoAdShowFailedEvent(const AdError& /*error*/) {}
    virtual void RewardedVideoAvailabilityChangedEvent(bool /*canShowAd*/) {}
    virtual void RewardedVideoAdStartedEvent() {}
    virtual void RewardedVideoAdEndedEvent() {}
    virtual void RewardedVideoAdClickedEvent(const AdPlacement& /*placement*/) {}
};

class Ads {
public:
    virtual ~Ads() = default;

    // Rewards are reported to the game directly rather than to a server of the publisher.
    virtual void SetClientSideCallbacks(bool /*clientSide*/) {}
    // The device's advertiser identifier; empty when the device gives none.
    virtual std::string AdvertiserId() { return std::string(); }
    // The service's own check of its integration; writes diagnostics only.
    virtual void ValidateIntegration() {}
    virtual void SetUserId(std::string_view /*userId*/) {}
    // The one listener; null stops the events (the game's controller goes away).
    void SetRewardedVideoListener(RewardedVideoListener* listener) { listener_ = listener; }
    RewardedVideoListener* Listener() const { return listener_; }

    virtual void Init(std::string_view appKey) = 0;
    virtual bool IsRewardedVideoAvailable() const = 0;
    // Shows a video; when none can be shown the show-failed event says why.
    virtual void ShowRewardedVideo() = 0;
    // The application lost (true) or regained focus.
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Where a video that flies through the game's own world looks from while it plays (the
    // desktop's built-in video), so that the game keeps that world laid ahead of it as it
    // does ahead of the ship; null when no such video is up.
    virtual const Transform* VideoViewpoint() const { return nullptr; }

    // The service the game uses; null when there is none.
    static Ads* Current();
    static void SetCurrent(Ads* ads);

protected:
    RewardedVideoListener* listener_ = nullptr;
};

} // namespace platform
