#pragma once
// The game-services client: sign-in of the local player, score reports to leaderboards,
// achievement progress, and the client's own leaderboard and achievement screens. Every call
// comes from the main thread and returns at once; results arrive through the callbacks, which
// the game is free to leave empty. The signed-in state belongs to the client: callers ask it
// each time and keep none of their own.
//
// Backends: desktop/ keeps sign-in local, stores every report in the settings database and
// shows the two screens as in-game panels; fake/ records the calls for tests.

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// Receives whether the call succeeded.
using ServiceCallback = std::function<void(bool)>;

class GameServices {
public:
    virtual ~GameServices() = default;

    // Makes this client the active social platform; harmless to repeat.
    virtual void Activate() {}
    virtual bool IsAuthenticated() const = 0;
    // Signs the local player in; `done` learns whether that worked.
    virtual void Authenticate(ServiceCallback done) = 0;
    // A report while signed out fails (done(false)) and is not kept.
    virtual void ReportScore(int64_t score, std::string_view leaderboard, ServiceCallback done) = 0;
    virtual void ReportProgress(std::string_view achievement, double percent,
                                ServiceCallback done) = 0;
    virtual void ShowLeaderboardUI() {}
    virtual void ShowAchievementsUI() {}

    // What a phone client learns from the publisher's console: the boards and achievements
    // with the names a player reads. Clients whose screens come from elsewhere ignore it.
    virtual void DeclareLeaderboard(std::string_view /*id*/, std::string_view /*title*/) {}
    virtual void DeclareAchievement(std::string_view /*id*/, std::string_view /*title*/,
                                    std::string_view /*condition*/) {}

    // The client the game uses; null when there is none (calls are then skipped).
    static GameServices* Current();
    static void SetCurrent(GameServices* services);
};

} // namespace platform
