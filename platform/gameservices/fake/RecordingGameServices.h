#pragma once
// A game-services client for tests: every call is written down as one line ("activate",
// "authenticate", "score BOARD N", "progress ID P", "show leaderboards", "show achievements")
// and callbacks are answered at once. Sign-in succeeds unless the test says otherwise.

#include "platform/gameservices/GameServices.h"

#include <string>
#include <vector>

namespace platform {

class RecordingGameServices final : public GameServices {
public:
    bool signInSucceeds = true;
    bool authenticated = false;
    std::vector<std::string> calls;

    void Activate() override { calls.emplace_back("activate"); }
    bool IsAuthenticated() const override { return authenticated; }
    void Authenticate(ServiceCallback done) override;
    void ReportScore(int64_t score, std::string_view leaderboard, ServiceCallback done) override;
    void ReportProgress(std::string_view achievement, double percent,
                        ServiceCallback done) override;
    void ShowLeaderboardUI() override { calls.emplace_back("show leaderboards"); }
    void ShowAchievementsUI() override { calls.emplace_back("show achievements"); }

    // The calls whose line starts with `prefix`, in order.
    std::vector<std::string> CallsStartingWith(std::string_view prefix) const;
};

} // namespace platform
