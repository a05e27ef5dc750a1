// Byte records beside the keys (the daily run's recordings): kept across opens in a table of
// the settings file that does not make the file look like another program's, with any byte
// (zeros included) kept as written.

#include "TempFolder.h"

#include "platform/log/Log.h"
#include "platform/settings/memory/MemorySettings.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::SqliteSettings;
using skyreach_test::TempFolder;

const std::string kBytes("\x00\x01\xff rec\x00ord", 11);

TEST(SettingsRecords, MemoryStoreKeepsReplacesAndRemoves) {
    platform::MemorySettings store;
    EXPECT_FALSE(store.GetRecord("2027-01-03"));
    store.SetRecord("2027-01-03", "first");
    store.SetRecord("2027-01-03", kBytes);
    store.SetRecord("2027-01-01", "older");
    EXPECT_EQ(store.GetRecord("2027-01-03"), kBytes);
    EXPECT_EQ(store.RecordNames(), (std::vector<std::string>{"2027-01-01", "2027-01-03"}));
    store.RemoveRecord("2027-01-01");
    store.RemoveRecord("never written");
    EXPECT_EQ(store.RecordNames(), std::vector<std::string>{"2027-01-03"});
    EXPECT_FALSE(store.HasKey("2027-01-03")) << "records are not keys";
}

TEST(SettingsRecords, FileStoreKeepsThemAcrossOpensWithoutCallingTheFileForeign) {
    TempFolder folder;
    const std::string path = folder.Path("settings.db");
    {
        auto store = SqliteSettings::Open(path);
        ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
        store->SetInt("dailyBest", 57);
        store->SetRecord("2027-01-03", kBytes);
        store->SetRecord("2027-01-02", "gone soon");
        store->RemoveRecord("2027-01-02");
    }
    platform::LogCapture capture;
    auto reopened = SqliteSettings::Open(path);
    ASSERT_NE(dynamic_cast<SqliteSettings*>(reopened.get()), nullptr);
    EXPECT_FALSE(capture.Contains("another program", platform::LogLevel::Warning));
    for (const std::string& name : folder.Names()) {
        EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    }
    EXPECT_EQ(reopened->GetInt("dailyBest"), 57);
    EXPECT_EQ(reopened->GetRecord("2027-01-03"), kBytes);
    EXPECT_EQ(reopened->RecordNames(), std::vector<std::string>{"2027-01-03"});
}

// A file with a record far larger than any the game writes is still opened; that record is
// left unread, said once.
TEST(SettingsRecords, ARecordBeyondTheGamesSizeIsLeftUnread) {
    TempFolder folder;
    const std::string path = folder.Path("settings.db");
    SqliteSettings::Open(path)->SetRecord("2027-01-03", std::string(2 << 20, 'x'));
    SqliteSettings::Open(path)->SetRecord("2027-01-02", kBytes);
    platform::LogCapture capture;
    auto reopened = SqliteSettings::Open(path);
    EXPECT_FALSE(reopened->GetRecord("2027-01-03").has_value());
    EXPECT_EQ(reopened->GetRecord("2027-01-02"), kBytes);
    EXPECT_TRUE(capture.Contains("1 record(s) too many or too large", platform::LogLevel::Warning));
}

} // namespace
