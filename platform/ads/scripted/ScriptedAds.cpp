/*
 * Stands in for an ad service by noting setup calls as text and sending events to the listener on
 * request. Each setup call appends one entry to calls, so a test can compare content and order
 * together. Fire maps a short name to one listener method and calls it before returning, and Play
 * sends a list of names through Fire.
 */
#include "platform/ads/scripted/ScriptedAds.h"

namespace platform {

void ScriptedAds::SetClientSideCallbacks(bool clientSide) {
    calls.push_back(clientSide ? "clientSide" : "serverSide");
}

void ScriptedAds::ValidateIntegration() {
    calls.push_back("validate");
}

void ScriptedAds::SetUserId(std::string_view userId) {
    calls.push_back("userId:" + std::string(userId));
}

void ScriptedAds::Init(std::string_view appKey) {
    calls.push_back("init:" + std::string(appKey));
}

void ScriptedAds::OnApplicationPause(bool paused) {
    calls.push_back(paused ? "pause:1" : "pause:0");
}

bool ScriptedAds::Fire(std::string_view event) {
    RewardedVideoListener* l = listener_;
    auto send = [l](auto&& call) {
        // Without a listener the event goes nowhere, yet its name still counts as known.
        if (l != nullptr) {
            call(*l);
        }
        return true;
    };
    if (event == "opened") {
        return send([](RewardedVideoListener& x) { x.RewardedVideoAdOpenedEvent(); });
    }
    if (event == "started") {
        return send([](RewardedVideoListener& x) { x.RewardedVideoAdStartedEvent(); });
    }
    if (event == "ended") {
        return send([](RewardedVideoListener& x) { x.RewardedVideoAdEndedEvent(); });
    }
    if (event == "rewarded") {
        return send([this](RewardedVideoListener& x) { x.RewardedVideoAdRewardedEvent(placement); });
    }
    if (event == "closed") {
        return send([](RewardedVideoListener& x) { x.RewardedVideoAdClosedEvent(); });
    }
    if (event == "clicked") {
        return send([this](RewardedVideoListener& x) { x.RewardedVideoAdClickedEvent(placement); });
    }
    if (event == "failed") {
        return send([this](RewardedVideoListener& x) { x.RewardedVideoAdShowFailedEvent(error); });
    }
    if (event == "available" || event == "unavailable") {
        // Set before the listener runs, so a listener that asks IsRewardedVideoAvailable gets the
        // new value.
        available = event == "available";
        return send([this](RewardedVideoListener& x) {
            x.RewardedVideoAvailabilityChangedEvent(available);
        });
    }
    return false;
}

bool ScriptedAds::Play(std::initializer_list<std::string_view> events) {
    bool known = true;
    for (std::string_view event : events) {
        // Fire stands first so an unknown name cannot skip the rest: "opened", "typo", "closed"
        // sends two events and returns false.
        known = Fire(event) && known;
    }
    return known;
}

} // namespace platform
