#pragma once
// The ad service as a test scripts it: availability is set by hand, a show request is only
// counted, and the test fires the events in whatever order it wants to check. Events go
// straight to the listener, on the calling (main) thread.

#include "platform/ads/Ads.h"

#include <string>
#include <vector>

namespace platform {

class ScriptedAds final : public Ads {
public:
    void SetClientSideCallbacks(bool clientSide) override;
    std::string AdvertiserId() override { return advertiserId; }
    void ValidateIntegration() override;
    void SetUserId(std::string_view userId) override;
    void Init(std::string_view appKey) override;
    bool IsRewardedVideoAvailable() const override { return available; }
    void ShowRewardedVideo() override { ++showCount; }
    void OnApplicationPause(bool paused) override;

    // Fires one event by its short name: opened, started, ended, rewarded, closed, clicked,
    // failed, available, unavailable. False for an unknown name.
    bool Fire(std::string_view event);
    // Fires each of the names in order.
    bool Play(std::initializer_list<std::string_view> events);

    // What the test sets.
    bool available = false;
    std::string advertiserId = "0f3c9a2e-6b1d-4e55-9a7c-2d8e41b07c15";
    AdPlacement placement{"DefaultRewardedVideo", "Continue", 1};
    AdError error{509, "No ads to show"};

    // What the game did, in order: "clientSide", "validate", "userId:...", "init:...",
    // "pause:1"...
    std::vector<std::string> calls;
    int showCount = 0;
};

} // namespace platform
