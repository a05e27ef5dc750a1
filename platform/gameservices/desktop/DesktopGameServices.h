#pragma once
// The desktop game-services client. Sign-in is local: it succeeds when the data folder can
// be written (where a phone would need the network), and fails for an offline run. As a real
// service does, a board keeps the player's best: a report that does not beat it changes
// nothing, and each new best is kept with the date it was set, so the board holds the dated
// history of the player's bests. Each achievement keeps its highest progress with the date
// it was reached. Both live in tables of their own in the settings database, beside the
// settings table, so a relaunch shows what was reported before.
// The two screens are the in-game panel of GameServicesPanel.h.

#include "platform/gameservices/GameServices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class DesktopGameServices final : public GameServices {
public:
    struct Score {
        int64_t score = 0;
        std::string date; // "YYYY-MM-DD HH:MM", local time
    };
    struct Board {
        std::string id;
        std::string title;
    };
    struct Achievement {
        std::string id;
        std::string title;
        std::string condition;
    };
    struct Progress {
        double percent = 0.0;
        std::string date; // when the highest progress was reported
    };

    // `databasePath` is the settings file (":memory:" keeps nothing). A file that cannot be
    // opened leaves the client without storage: reports then fail with an error line.
    // `offline` makes every sign-in fail, as on a device without network.
    DesktopGameServices(const std::string& databasePath, bool offline);
    ~DesktopGameServices() override;
    DesktopGameServices(const DesktopGameServices&) = delete;
    DesktopGameServices& operator=(const DesktopGameServices&) = delete;

    void Activate() override;
    bool IsAuthenticated() const override { return authenticated_; }
    void Authenticate(ServiceCallback done) override;
    void ReportScore(int64_t score, std::string_view leaderboard, ServiceCallback done) override;
    void ReportProgress(std::string_view achievement, double percent,
                        ServiceCallback done) override;
    void ShowLeaderboardUI() override;
    void ShowAchievementsUI() override;
    void DeclareLeaderboard(std::string_view id, std::string_view title) override;
    void DeclareAchievement(std::string_view id, std::string_view title,
                            std::string_view condition) override;

    // The board's history of bests, the best first, at most `limit` of them: each score with
    // the date it was first set. Rows an earlier client kept for every report (repeats and
    // scores below an earlier best) are read past, so each best shows once.
    std::vector<Score> BestScores(std::string_view leaderboard, int limit) const;
    std::optional<Progress> ProgressOf(std::string_view achievement) const;
    const std::vector<Board>& Boards() const { return boards_; }
    const std::vector<Achievement>& Achievements() const { return achievements_; }

    // Tests pin the clock; an empty function goes back to the system's.
    void SetClock(std::function<std::string()> now) { clock_ = std::move(now); }

private:
    bool Execute(const char* sql);
    std::string Now() const;

    sqlite3* db_ = nullptr;
    bool offline_ = false;
    bool authenticated_ = false;
    std::vector<Board> boards_;
    std::vector<Achievement> achievements_;
    std::function<std::string()> clock_;
};

} // namespace platform
