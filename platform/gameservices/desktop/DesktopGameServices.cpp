/*
 * Keeps sign-in, scores and achievement progress on the local machine, with the reports in two
 * SQLite tables. Reports need both a successful Authenticate and an open database; otherwise their
 * callback gets false. The read methods query the same tables without asking for sign-in, and the
 * two screens are opened on the in-game panel, which receives this object. Callbacks run before
 * the reporting call returns.
 */
#include "platform/gameservices/desktop/DesktopGameServices.h"

#include "platform/device/Device.h"
#include "platform/gameservices/desktop/GameServicesPanel.h"
#include "platform/log/Log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace platform {
namespace {

// A board can have many rows, one for each new best, and their rowid order is the history
// BestScores reads.
constexpr const char* kCreateScores = "CREATE TABLE IF NOT EXISTS gameservices_scores ("
                                      "board TEXT NOT NULL, score INTEGER NOT NULL, "
                                      "reported TEXT NOT NULL)";
// The primary key allows one row per achievement, and the ON CONFLICT clause in ReportProgress
// depends on it.
constexpr const char* kCreateProgress = "CREATE TABLE IF NOT EXISTS gameservices_progress ("
                                        "achievement TEXT PRIMARY KEY, percent REAL NOT NULL, "
                                        "reported TEXT NOT NULL)";

// A prepared statement that finalises itself.
class Statement {
public:
    // A null database or a failed prepare leaves the statement null, so callers must test it
    // before they bind or step.
    Statement(sqlite3* db, const char* sql) {
        if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            Log::Error(std::string("game services: ") + sqlite3_errmsg(db));
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // Two copies would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    // Indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the
    // result of Now() may be gone by the time the statement runs.
    void Text(int index, std::string_view text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Copies the text, because SQLite's pointer stops being valid at the next step or when the
// statement is finalised. NULL reads as an empty string.
std::string Column(sqlite3_stmt* statement, int index) {
    const unsigned char* text = sqlite3_column_text(statement, index);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool FolderWritable(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec) &&
           ::access(folder.c_str(), W_OK) == 0;
}

void Call(const ServiceCallback& done, bool ok) {
    if (done) {
        done(ok);
    }
}

} // namespace

// A failure here does not throw: db_ stays null, sign-in can still succeed, and reports then fail
// through their callbacks. SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection,
// so two threads must not use it at once.
DesktopGameServices::DesktopGameServices(const std::string& databasePath, bool offline)
    : offline_(offline) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(databasePath.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        Log::Error("game services: cannot open " + databasePath + ": " +
                   (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory") +
                   "; reports are not kept");
        // SQLite usually returns a handle even when opening fails, to carry the error text, and it
        // still has to be closed.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // The settings store holds the same file open; wait for it rather than fail.
    sqlite3_busy_timeout(db_, 2000);
    if (!Execute(kCreateScores) || !Execute(kCreateProgress)) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

DesktopGameServices::~DesktopGameServices() {
    sqlite3_close(db_);
}

bool DesktopGameServices::Execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        Log::Error(std::string("game services: ") + (message != nullptr ? message : "error"));
        // SQLite allocated the message, so its own function must free it; null is accepted.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// A clock set in clock_ takes the place of the system's. Otherwise the text is local time to the
// minute, such as "2027-01-03 09:05".
std::string DesktopGameServices::Now() const {
    if (clock_) {
        return clock_();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void DesktopGameServices::Activate() {
    Log::Info("game services: desktop client active");
}

// Decides afresh on each call, so a later failure also signs out a player who was signed in.
void DesktopGameServices::Authenticate(ServiceCallback done) {
    if (offline_) {
        authenticated_ = false;
        Log::Info("game services: sign-in failed, the game runs offline");
    } else if (!FolderWritable(Device::DataFolder())) {
        authenticated_ = false;
        Log::Warning("game services: sign-in failed, the data folder " + Device::DataFolder() +
                     " cannot be written");
    } else {
        authenticated_ = true;
    }
    Call(done, authenticated_);
}

// On each path done is called once, if it is set. With a best of 50, a report of 40 or 50 adds no
// row and 60 adds one; all three succeed.
void DesktopGameServices::ReportScore(int64_t score, std::string_view leaderboard,
                                      ServiceCallback done) {
    if (!authenticated_ || db_ == nullptr) {
        Call(done, false);
        return;
    }
    // Only a new best is kept; a report that does not beat the best is taken, as a service
    // takes it, and changes nothing.
    Statement insert(db_, "INSERT INTO gameservices_scores (board, score, reported) "
                          "SELECT ?1, ?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM gameservices_scores "
                          "WHERE board = ?1 AND score >= ?2)");
    bool ok = false;
    if (insert) {
        insert.Text(1, leaderboard);
        sqlite3_bind_int64(insert.get(), 2, score);
        insert.Text(3, Now());
        // An insert that selects no row also ends in SQLITE_DONE, which is why a score below the
        // best still reports success.
        ok = sqlite3_step(insert.get()) == SQLITE_DONE;
        if (!ok) {
            Log::Error(std::string("game services: score not kept: ") + sqlite3_errmsg(db_));
        }
    }
    Call(done, ok);
}

void DesktopGameServices::ReportProgress(std::string_view achievement, double percent,
                                         ServiceCallback done) {
    if (!authenticated_ || db_ == nullptr) {
        Call(done, false);
        return;
    }
    // Progress never goes back; the date is that of the highest report.
    Statement upsert(db_, "INSERT INTO gameservices_progress (achievement, percent, reported) "
                          "VALUES (?, ?, ?) ON CONFLICT(achievement) DO UPDATE SET "
                          "reported = CASE WHEN excluded.percent > percent THEN excluded.reported "
                          "ELSE reported END, percent = max(percent, excluded.percent)");
    bool ok = false;
    if (upsert) {
        upsert.Text(1, achievement);
        sqlite3_bind_double(upsert.get(), 2, percent);
        upsert.Text(3, Now());
        ok = sqlite3_step(upsert.get()) == SQLITE_DONE;
        if (!ok) {
            Log::Error(std::string("game services: progress not kept: ") + sqlite3_errmsg(db_));
        }
    }
    Call(done, ok);
}

// Returns the successive bests, newest and highest first. Rows of 10, 30, 20 and 50 keep 10, 30
// and 50, which reverse to 50, 30, 10; a limit of 2 leaves 50 and 30.
std::vector<DesktopGameServices::Score> DesktopGameServices::BestScores(std::string_view leaderboard,
                                                                        int limit) const {
    std::vector<Score> scores;
    Statement query(db_, "SELECT score, reported FROM gameservices_scores WHERE board = ? "
                         "ORDER BY rowid ASC");
    // A limit of zero or less stops here, so the cast to size_t below never sees a negative
    // number.
    if (!query || limit <= 0) {
        return scores;
    }
    query.Text(1, leaderboard);
    // In the order reported, a row counts only when it beats every row before it.
    while (sqlite3_step(query.get()) == SQLITE_ROW) {
        const int64_t score = sqlite3_column_int64(query.get(), 0);
        if (scores.empty() || score > scores.back().score) {
            scores.push_back({score, Column(query.get(), 1)});
        }
    }
    std::reverse(scores.begin(), scores.end());
    // Cut after the reversal, so the oldest bests are the ones dropped.
    if (scores.size() > static_cast<size_t>(limit)) {
        scores.resize(static_cast<size_t>(limit));
    }
    return scores;
}

std::optional<DesktopGameServices::Progress>
DesktopGameServices::ProgressOf(std::string_view achievement) const {
    Statement query(db_,
                    "SELECT percent, reported FROM gameservices_progress WHERE achievement = ?");
    // No database, a failed query and an achievement never reported all look the same to the
    // caller: nullopt.
    if (!query) {
        return std::nullopt;
    }
    query.Text(1, achievement);
    if (sqlite3_step(query.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return Progress{sqlite3_column_double(query.get(), 0), Column(query.get(), 1)};
}

void DesktopGameServices::ShowLeaderboardUI() {
    // The panel is looked up on each call, and without one the request is dropped with a warning.
    if (GameServicesPanel* panel = GameServicesPanel::instance) {
        panel->OpenLeaderboards(*this);
    } else {
        Log::Warning("game services: no GameServicesPanel in the scene; leaderboards not shown");
    }
}

void DesktopGameServices::ShowAchievementsUI() {
    if (GameServicesPanel* panel = GameServicesPanel::instance) {
        panel->OpenAchievements(*this);
    } else {
        Log::Warning("game services: no GameServicesPanel in the scene; achievements not shown");
    }
}

// Declaring a known id again updates its title in place, so the board keeps its position and no
// duplicate appears. The texts are copied, so the caller's views may end after the call.
void DesktopGameServices::DeclareLeaderboard(std::string_view id, std::string_view title) {
    for (Board& b : boards_) {
        if (b.id == id) {
            b.title = title;
            return;
        }
    }
    boards_.push_back({std::string(id), std::string(title)});
}

void DesktopGameServices::DeclareAchievement(std::string_view id, std::string_view title,
                                             std::string_view condition) {
    // As with boards, the id is the key; a repeat replaces both title and condition.
    for (Achievement& a : achievements_) {
        if (a.id == id) {
            a.title = title;
            a.condition = condition;
            return;
        }
    }
    achievements_.push_back({std::string(id), std::string(title), std::string(condition)});
}

} // namespace platform
