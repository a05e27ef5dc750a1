// The desktop game-services client: local sign-in, and the bests and progress kept in its own
// tables of the settings database, readable after a relaunch.

#include "platform/device/Device.h"
#include "platform/gameservices/desktop/DesktopGameServices.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using platform::DesktopGameServices;

// Runs the desktop client against a real SQLite file in a folder made for each test. Open builds a
// client over the same settings.db each time, so a second client stands for a relaunch and can
// only know what the first one stored. The clients share one day counter in the fixture, which
// lets a test work out a kept date from the number of clock readings before it. SignIn and Report
// turn the callbacks into return values; a report is kept only after a sign-in.
class DesktopGameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("skyreach-gs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // The data folder is apart from settings.db, so the sign-in test can make it read-only
        // without touching the database.
        std::filesystem::create_directories(dir / "data");
        platform::Device::SetDataFolder((dir / "data").string());
    }
    void TearDown() override {
        platform::Device::SetDataFolder("");
        std::filesystem::remove_all(dir);
    }
    std::unique_ptr<DesktopGameServices> Open(bool offline = false) {
        auto services = std::make_unique<DesktopGameServices>((dir / "settings.db").string(), offline);
        // Each reading moves the shared counter on, also across clients. It refers to the fixture,
        // so a client must not outlive the test.
        services->SetClock([this] { return "2026-12-" + std::to_string(++day); });
        return services;
    }
    static bool SignIn(DesktopGameServices& services) {
        // The callback writes to locals of this function, so it has to run before Authenticate
        // returns; the check on called proves that it did.
        bool result = false;
        bool called = false;
        services.Authenticate([&](bool ok) {
            called = true;
            result = ok;
        });
        EXPECT_TRUE(called);
        return result;
    }
    static bool Report(DesktopGameServices& services, int64_t score) {
        // A report that is never answered counts as failed.
        bool result = false;
        services.ReportScore(score, "board", [&](bool ok) { result = ok; });
        return result;
    }

    std::filesystem::path dir;
    // The counter is raised before it is used, so the first reading gives 2026-12-11.
    int day = 10;
};

TEST_F(DesktopGameServicesTest, SignInNeedsAWritableDataFolderAndNoOfflineSwitch) {
    EXPECT_TRUE(SignIn(*Open()));
    EXPECT_FALSE(SignIn(*Open(true)));
    auto services = Open();
    EXPECT_FALSE(services->IsAuthenticated()) << "nobody is signed in before asking";
    // Read and enter permission remain, so the folder still exists and can be listed; only writing
    // into it is taken away.
    std::filesystem::permissions(dir / "data", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
    if (::access((dir / "data").c_str(), W_OK) != 0) { // root writes everywhere
        EXPECT_FALSE(SignIn(*services));
    }
    // The permissions are given back so that TearDown can clear the folder.
    std::filesystem::permissions(dir / "data", std::filesystem::perms::owner_all);
}

TEST_F(DesktopGameServicesTest, ReportsWhileSignedOutFailAndAreNotKept) {
    auto services = Open();
    EXPECT_FALSE(Report(*services, 40));
    // It starts as true, so the check below passes only if the callback really reported failure.
    bool progress = true;
    services->ReportProgress("a", 100.0, [&](bool ok) { progress = ok; });
    EXPECT_FALSE(progress);
    EXPECT_TRUE(services->BestScores("board", 10).empty());
    EXPECT_FALSE(services->ProgressOf("a").has_value());
}

// A board keeps the player's best: a report that does not beat it changes nothing (and is
// taken without an error, as a service takes it), and each new best is kept with its date.
TEST_F(DesktopGameServicesTest, OnlyANewBestIsKeptWithTheDateItWasSet) {
    {
        auto services = Open();
        ASSERT_TRUE(SignIn(*services));
        // The clock is read once for each report, kept or not, so the dates follow the position in
        // this list: 5 is first (the 11th), 70 second (the 12th), 90 sixth (the 16th) and the last
        // is eighth (the 18th). That last score, 2 to the power 40, would not survive being stored
        // in 32 bits.
        for (const int64_t score :
             std::initializer_list<int64_t>{5, 70, 12, 70, 3, 90, 1, int64_t{1} << 40}) {
            EXPECT_TRUE(Report(*services, score)) << score;
        }
        // 500 is below the best of the first board, so it would be dropped if boards shared one
        // best. A report without a callback is accepted too.
        services->ReportScore(500, "other board", nullptr);
    }
    // The first client is gone by now, and this one is not signed in: reading bests needs no
    // sign-in.
    auto services = Open();
    const auto best = services->BestScores("board", 10);
    ASSERT_EQ(best.size(), 4u);
    const std::pair<int64_t, const char*> expected[] = {{int64_t{1} << 40, "2026-12-18"},
                                                        {90, "2026-12-16"},
                                                        {70, "2026-12-12"},
                                                        {5, "2026-12-11"}};
    for (size_t i = 0; i < best.size(); ++i) {
        EXPECT_EQ(best[i].score, expected[i].first) << i;
        EXPECT_EQ(best[i].date, expected[i].second) << i;
    }
    EXPECT_EQ(services->BestScores("other board", 10).size(), 1u);
}

TEST_F(DesktopGameServicesTest, TheListHoldsTheLatestBestsUpToItsLimit) {
    auto services = Open();
    ASSERT_TRUE(SignIn(*services));
    // Each score beats the one before, so fifteen bests are made, and a limit of 10 leaves 15 down
    // to 6, newest first.
    for (int64_t score = 1; score <= 15; ++score) {
        Report(*services, score);
    }
    const auto best = services->BestScores("board", 10);
    ASSERT_EQ(best.size(), 10u);
    EXPECT_EQ(best.front().score, 15);
    EXPECT_EQ(best.back().score, 6);
    EXPECT_TRUE(services->BestScores("board", 0).empty());
}

// An earlier client kept a row for every report, so each visit to the boards repeated the
// bests. Those rows read as the history of bests they make, each once, and a report goes
// on being measured against the best among them.
TEST_F(DesktopGameServicesTest, RowsOfTheEarlierClientReadWithoutRepeats) {
    // The client is destroyed at the end of the statement, so the tables are there before rows are
    // added behind its back.
    Open(); // makes the tables
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db), SQLITE_OK);
        // Read in order, 42 is a best on the 1st and 90 on the 5th. The repeats of both, and the
        // 30 and 60 that beat nothing, must not show.
        const char* rows = "INSERT INTO gameservices_scores (board, score, reported) VALUES "
                           "('board', 42, '2026-11-01 10:00'), ('board', 42, '2026-11-02 10:00'), "
                           "('board', 42, '2026-11-03 10:00'), ('board', 30, '2026-11-04 10:00'), "
                           "('board', 90, '2026-11-05 10:00'), ('board', 60, '2026-11-06 10:00'), "
                           "('board', 90, '2026-11-07 10:00')";
        ASSERT_EQ(sqlite3_exec(db, rows, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto services = Open();
    auto best = services->BestScores("board", 10);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].score, 90);
    EXPECT_EQ(best[0].date, "2026-11-05 10:00") << "the day it was first set";
    EXPECT_EQ(best[1].score, 42);
    EXPECT_EQ(best[1].date, "2026-11-01 10:00");
    ASSERT_TRUE(SignIn(*services));
    // 90 only equals the best and 75 is below it, so the list stays at two; 91 then becomes the
    // third.
    Report(*services, 90);
    Report(*services, 75);
    EXPECT_EQ(services->BestScores("board", 10).size(), 2u);
    Report(*services, 91);
    best = services->BestScores("board", 10);
    ASSERT_EQ(best.size(), 3u);
    EXPECT_EQ(best[0].score, 91);
}

TEST_F(DesktopGameServicesTest, ProgressNeverGoesBackAndKeepsTheDateItWasReached) {
    {
        auto services = Open();
        ASSERT_TRUE(SignIn(*services));
        // The three reports read the clock on the 11th, 12th and 13th. 100 arrives second, so its
        // date is the 12th, and the later 20 changes neither the percentage nor the date.
        services->ReportProgress("a", 40.0, nullptr);
        services->ReportProgress("a", 100.0, nullptr);
        services->ReportProgress("a", 20.0, nullptr);
    }
    const auto progress = Open()->ProgressOf("a");
    ASSERT_TRUE(progress.has_value());
    EXPECT_DOUBLE_EQ(progress->percent, 100.0);
    EXPECT_EQ(progress->date, "2026-12-12");
}

// The tables sit beside the settings table in the same file, and neither disturbs the other.
TEST_F(DesktopGameServicesTest, SharesTheFileWithTheSettingsStore) {
    const std::string path = (dir / "settings.db").string();
    // The settings store stays open while the client creates its tables and writes to the same
    // file.
    auto settings = platform::SqliteSettings::Open(path);
    settings->SetInt("survivalHigh", 57);
    {
        auto services = Open();
        ASSERT_TRUE(SignIn(*services));
        EXPECT_TRUE(Report(*services, 57));
    }
    // The store is closed first, so the value checked below has to come from the file.
    settings.reset();
    auto reopened = platform::SqliteSettings::Open(path);
    // Open returns a base-class pointer, and the cast shows that the SQLite store is still the one
    // behind it.
    EXPECT_NE(dynamic_cast<platform::SqliteSettings*>(reopened.get()), nullptr) << "not set aside as damaged";
    EXPECT_EQ(reopened->GetInt("survivalHigh"), 57);
    EXPECT_EQ(Open()->BestScores("board", 10).size(), 1u);
}

} // namespace
