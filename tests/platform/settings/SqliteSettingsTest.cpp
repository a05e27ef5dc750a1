// What only the file store has to get right: damaged files are kept aside and replaced by a
// fresh store, unusable places fall back to memory, and every write is on the storage before
// the call returns, even when the process is killed right after.

#include "ReadOnlyFolder.h"
#include "TempFolder.h"

#include "platform/log/Log.h"
#include "platform/settings/memory/MemorySettings.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::LogCapture;
using platform::LogLevel;
using platform::Settings;
using platform::SqliteSettings;
using skyreach_test::ReadBytes;
using skyreach_test::ReadOnlyFolder;
using skyreach_test::TempFolder;
using skyreach_test::WriteBytes;

class SqliteSettingsFile : public ::testing::Test {
protected:
    // Files in the folder whose name marks them as kept-aside damaged stores.
    std::vector<std::string> AsideNames() const {
        std::vector<std::string> names;
        for (const std::string& name : folder_.Names()) {
            if (name.rfind("settings.db.damaged-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Runs body in a child process; returns its exit code (or -1 if it did not exit).
    static int InChild(const std::function<int()>& body) {
        const pid_t child = fork();
        if (child == 0) {
            _exit(body());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder folder_;
    std::string path_ = folder_.Path("settings.db");
};

TEST_F(SqliteSettingsFile, CreatesMissingFoldersAndKeepsValuesAcrossOpens) {
    const std::string nested = folder_.Path("a/b/settings.db");
    {
        auto store = SqliteSettings::Open(nested);
        ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
        store->SetInt("currentCoins", 250);
        store->SetString("LastPlayed", "7/14/2025");
    }
    auto reopened = SqliteSettings::Open(nested);
    EXPECT_NE(dynamic_cast<SqliteSettings*>(reopened.get()), nullptr);
    EXPECT_EQ(reopened->GetInt("currentCoins"), 250);
    EXPECT_EQ(reopened->GetString("LastPlayed"), "7/14/2025");
}

// A real store with the given number of values, closed again.
void WriteRealStore(const std::string& path, int keys) {
    auto store = SqliteSettings::Open(path);
    for (int i = 0; i < keys; ++i) {
        store->SetString("key" + std::to_string(i),
                         std::string(100, static_cast<char>('a' + i % 26)));
    }
}

// Runs SQL on the file directly, as another tool would.
void ExecSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(error, nullptr) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// A store the game wrote: a best score, a balance and a switch.
void WritePlayedStore(const std::string& path) {
    auto store = SqliteSettings::Open(path);
    store->SetInt("survivalHigh", 100);
    store->SetInt("currentCoins", 250);
    store->SetString("MenuMusicB", "False");
}

struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DamageCase& damage, std::ostream* out) {
    *out << damage.name;
}

class SqliteSettingsDamage : public SqliteSettingsFile,
                             public ::testing::WithParamInterface<DamageCase> {};

// Overwrites four bytes of the database header (big-endian), e.g. the application id at 68.
void PatchHeader(const std::string& path, size_t offset, uint32_t value) {
    std::string bytes = ReadBytes(path);
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
    WriteBytes(path, bytes);
}

std::string NoiseBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525U + 1013904223U;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

const DamageCase kDamageCases[] = {
    // SQLite would take these for a new database and write over them.
    {"EmptyFile", [](const std::string& path) { WriteBytes(path, ""); }},
    {"OneByte", [](const std::string& path) { WriteBytes(path, "S"); }},
    {"RandomBytes", [](const std::string& path) { WriteBytes(path, NoiseBytes(8192, 7)); }},
    {"ZeroPage", [](const std::string& path) { WriteBytes(path, std::string(4096, '\0')); }},
    {"ShortText", [](const std::string& path) { WriteBytes(path, "not a database\n"); }},
    {"TruncatedDatabase",
     [](const std::string& path) {
         WriteRealStore(path, 400);
         const std::string bytes = ReadBytes(path);
         ASSERT_GT(bytes.size(), 4U * 4096U);
         WriteBytes(path, bytes.substr(0, bytes.size() / 2 + 100));
     }},
    {"TruncatedToItsHeader",
     [](const std::string& path) {
         WriteRealStore(path, 40);
         WriteBytes(path, ReadBytes(path).substr(0, 100));
     }},
    {"TruncatedMidPage",
     [](const std::string& path) {
         WriteRealStore(path, 40);
         WriteBytes(path, ReadBytes(path).substr(0, 4096 + 1500));
     }},
    {"OtherProgramsDatabase",
     [](const std::string& path) {
         WriteRealStore(path, 3);
         PatchHeader(path, 68, 0x0F055112);
     }},
    {"UnexpectedLayout",
     [](const std::string& path) {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db,
                      "CREATE TABLE settings (k TEXT, v BLOB); INSERT INTO settings VALUES "
                      "('survivalHigh', x'00')",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
     }},
    {"OtherProgramsTables",
     [](const std::string& path) {
         ExecSql(path, "CREATE TABLE scores (player TEXT, points INTEGER);"
                       "INSERT INTO scores VALUES ('ann', 3)");
     }},
    {"OtherProgramsTablesBesideOurs",
     [](const std::string& path) {
         WriteRealStore(path, 3);
         ExecSql(path, "CREATE TABLE contacts (name TEXT)");
     }},
    {"DeletingTriggerOnOurTable",
     [](const std::string& path) {
         WriteRealStore(path, 3);
         ExecSql(path, "CREATE TRIGGER wipe AFTER INSERT ON settings"
                       " BEGIN DELETE FROM settings WHERE name <> NEW.name; END");
     }},
    {"ViewOfOurTable",
     [](const std::string& path) {
         WriteRealStore(path, 3);
         ExecSql(path, "CREATE VIEW names AS SELECT name FROM settings");
     }},
    {"IndexNotOurs",
     [](const std::string& path) {
         WriteRealStore(path, 3);
         ExecSql(path, "CREATE INDEX by_text ON settings (text_value)");
     }},
    {"GarbageWithCompanions",
     [](const std::string& path) {
         WriteBytes(path, NoiseBytes(4096, 11));
         WriteBytes(path + "-wal", NoiseBytes(3000, 12));
         WriteBytes(path + "-shm", NoiseBytes(32768, 13));
     }},
};

TEST_P(SqliteSettingsDamage, IsKeptAsideByteForByteAndAFreshStoreStarts) {
    GetParam().make(path_);
    if (HasFatalFailure()) {
        return;
    }
    const std::string original = ReadBytes(path_);
    const std::string wal = ReadBytes(path_ + "-wal");
    const bool hadWal = !wal.empty();

    LogCapture capture;
    {
        auto store = SqliteSettings::Open(path_);
        ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
        EXPECT_FALSE(store->HasKey("key0"));
        store->SetInt("survivalHigh", 77);
    }

    const std::vector<std::string> aside = AsideNames();
    std::vector<std::string> asideMains;
    for (const std::string& name : aside) {
        if (name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos) {
            asideMains.push_back(name);
        }
    }
    ASSERT_EQ(asideMains.size(), 1U);
    const std::string asidePath = folder_.Path(asideMains[0]);
    EXPECT_EQ(ReadBytes(asidePath), original);
    if (hadWal) {
        EXPECT_EQ(ReadBytes(asidePath + "-wal"), wal);
    }
    EXPECT_TRUE(capture.Contains(path_, LogLevel::Warning));
    EXPECT_TRUE(capture.Contains(asidePath, LogLevel::Warning));

    auto reopened = SqliteSettings::Open(path_);
    EXPECT_NE(dynamic_cast<SqliteSettings*>(reopened.get()), nullptr);
    EXPECT_EQ(reopened->GetInt("survivalHigh"), 77);
    EXPECT_EQ(AsideNames(), aside);
}

std::string DamageName(const ::testing::TestParamInfo<DamageCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteSettingsDamage, ::testing::ValuesIn(kDamageCases),
                         DamageName);

// Stores that are not damaged but odd: values another tool stored in a kind the game does not
// write, or a file the game may read but not write. Every stored value is served, nothing is
// kept aside, and at most one warning says what is odd.
struct OddCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool readOnlyFolder = false;
    bool readOnlyFile = false;
    std::vector<std::pair<const char*, int32_t>> ints; // present keys and their integer reads
    std::vector<const char*> missing;                  // keys that read as missing
    const char* warning = nullptr;                     // text of the one warning, if any
};

void PrintTo(const OddCase& odd, std::ostream* out) {
    *out << odd.name;
}

class SqliteSettingsOdd : public SqliteSettingsFile,
                          public ::testing::WithParamInterface<OddCase> {};

// The played store written by a process that was killed before it closed the store, so the
// values are only in the write-ahead log beside the file; then one more write whose log
// frame has bits flipped, as a torn or rotted write leaves it.
void WriteLeftoverWalWithFlippedBits(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        platform::Log::SetEchoToStderr(false);
        auto* store = SqliteSettings::Open(path).release(); // never closed: the log stays
        store->SetInt("survivalHigh", 100);
        store->SetInt("currentCoins", 250);
        store->SetString("MenuMusicB", "False");
        store->SetString("torn", std::string(3000, 't'));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    std::string wal = ReadBytes(path + "-wal");
    // Header of 32 bytes, then frames of a 24-byte header and one 4096-byte page.
    constexpr size_t kFrame = 24 + 4096;
    ASSERT_GE(wal.size(), 32 + 4 * kFrame) << "the writes did not stay in the log";
    const size_t last = 32 + (wal.size() - 32) / kFrame * kFrame - kFrame;
    for (size_t i = last + 24 + 1000; i < last + 24 + 1016; ++i) {
        wal[i] = static_cast<char>(wal[i] ^ 0x5A);
    }
    WriteBytes(path + "-wal", wal);
}

const OddCase kOddCases[] = {
    {"LeftoverWalWithFlippedBits",
     WriteLeftoverWalWithFlippedBits,
     false,
     false,
     {{"survivalHigh", 100}, {"currentCoins", 250}},
     {"torn"},
     nullptr},
    {"ReadOnlyFolder",
     WritePlayedStore,
     true,
     false,
     {{"survivalHigh", 100}, {"currentCoins", 250}},
     {},
     "will not be kept"},
    {"ReadOnlyFileInReadOnlyFolder",
     WritePlayedStore,
     true,
     true,
     {{"survivalHigh", 100}, {"currentCoins", 250}},
     {},
     "will not be kept"},
    {"ReadOnlyFile",
     WritePlayedStore,
     false,
     true,
     {{"survivalHigh", 100}, {"currentCoins", 250}},
     {},
     "will not be kept"},
    {"BestStoredAsText",
     [](const std::string& path) {
         WritePlayedStore(path);
         ExecSql(path, "UPDATE settings SET int_value = NULL, text_value = '100'"
                       " WHERE name = 'survivalHigh';"
                       "INSERT INTO settings VALUES ('proHigh', NULL, '-12'),"
                       " ('mineHigh', NULL, '99999999999'), ('word', 'x12', NULL)");
     },
     false,
     false,
     {{"survivalHigh", 100}, {"proHigh", -12}, {"mineHigh", INT32_MAX}, {"word", 0}},
     {},
     nullptr},
    {"BestStoredAsReal",
     [](const std::string& path) {
         WritePlayedStore(path);
         ExecSql(path, "UPDATE settings SET int_value = 57.5 WHERE name = 'survivalHigh';"
                       "INSERT INTO settings VALUES ('proHigh', -3.9, NULL),"
                       " ('mineHigh', 1e300, NULL)");
     },
     false,
     false,
     {{"survivalHigh", 57}, {"proHigh", -3}, {"mineHigh", INT32_MAX}},
     {},
     nullptr},
    {"BestStoredAsBlob",
     [](const std::string& path) {
         WritePlayedStore(path);
         ExecSql(path, "UPDATE settings SET int_value = x'0064' WHERE name = 'survivalHigh'");
     },
     false,
     false,
     {{"currentCoins", 250}},
     {"survivalHigh"},
     "\"survivalHigh\""},
};

TEST_P(SqliteSettingsOdd, ServesEveryStoredValueAndKeepsNothingAside) {
    const OddCase& odd = GetParam();
    odd.make(path_);
    if (HasFatalFailure()) {
        return;
    }
    const std::string original = ReadBytes(path_);
    const bool readOnly = odd.readOnlyFolder || odd.readOnlyFile;
    {
        std::unique_ptr<ReadOnlyFolder> lock;
        if (readOnly) {
            lock = std::make_unique<ReadOnlyFolder>(folder_.Root(), odd.readOnlyFolder,
                                                    odd.readOnlyFile);
        }
        LogCapture capture;
        auto store = SqliteSettings::Open(path_);
        ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
        for (const auto& [key, value] : odd.ints) {
            EXPECT_TRUE(store->HasKey(key)) << key;
            EXPECT_EQ(store->GetInt(key), value) << key;
        }
        for (const char* key : odd.missing) {
            EXPECT_FALSE(store->HasKey(key)) << key;
        }
        EXPECT_EQ(store->GetString("MenuMusicB"), "False");
        store->SetInt("survivalHigh", 500);
        EXPECT_EQ(store->GetInt("survivalHigh"), 500);
        store.reset();

        size_t warnings = 0;
        for (const auto& line : capture.Lines()) {
            EXPECT_NE(line.level, LogLevel::Error) << line.text;
            warnings += line.level == LogLevel::Warning;
        }
        EXPECT_EQ(warnings, odd.warning != nullptr ? 1U : 0U);
        if (odd.warning != nullptr) {
            EXPECT_TRUE(capture.Contains(odd.warning, LogLevel::Warning));
        }
    }
    EXPECT_TRUE(AsideNames().empty());
    if (readOnly) {
        EXPECT_EQ(ReadBytes(path_), original);
    }
    EXPECT_EQ(SqliteSettings::Open(path_)->GetInt("survivalHigh"), readOnly ? 100 : 500);
}

std::string OddName(const ::testing::TestParamInfo<OddCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteSettingsOdd, ::testing::ValuesIn(kOddCases), OddName);

TEST_F(SqliteSettingsFile, DamagedAgainNeverOverwritesAnEarlierKeptFile) {
    WriteBytes(path_, "first damaged file");
    SqliteSettings::Open(path_).reset();
    WriteBytes(path_, "second damaged file");
    SqliteSettings::Open(path_).reset();

    const std::vector<std::string> aside = AsideNames();
    ASSERT_EQ(aside.size(), 2U);
    std::vector<std::string> contents = {ReadBytes(folder_.Path(aside[0])),
                                         ReadBytes(folder_.Path(aside[1]))};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first damaged file");
    EXPECT_EQ(contents[1], "second damaged file");
}

TEST_F(SqliteSettingsFile, UnusablePlacesFallBackToMemoryAndTouchNothing) {
    WriteBytes(folder_.Path("plainfile"), "x");
    std::filesystem::create_directory(folder_.Path("folder.db"));
    for (const std::string& path :
         {folder_.Path("plainfile/settings.db"), folder_.Path("folder.db")}) {
        SCOPED_TRACE(path);
        LogCapture capture;
        auto store = SqliteSettings::Open(path);
        EXPECT_NE(dynamic_cast<platform::MemorySettings*>(store.get()), nullptr);
        EXPECT_TRUE(capture.Contains(path, LogLevel::Error));
        store->SetInt("currentCoins", 5);
        EXPECT_EQ(store->GetInt("currentCoins"), 5);
    }
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"folder.db", "plainfile"}));
    EXPECT_EQ(ReadBytes(folder_.Path("plainfile")), "x");
}

// A burst of writes killed at a random moment, 200 times over the same store: after every
// kill, each write the store had reported done (the child tells the test after each call
// returns) reads back. The moments are drawn from a fixed seed: how many writes are
// reported first, then a wait of up to 3 ms before the kill, so some kills land inside a
// write.
struct KillMoment {
    int reportedBeforeKill;
    int waitMicroseconds;
};

std::vector<KillMoment> KillMoments() {
    std::vector<KillMoment> moments;
    uint32_t seed = 17;
    auto next = [&seed](int below) {
        seed = seed * 1664525U + 1013904223U;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(below));
    };
    for (int i = 0; i < 200; ++i) {
        const int reported = 1 + next(40);
        moments.push_back({reported, next(3000)});
    }
    return moments;
}

TEST_F(SqliteSettingsFile, WritesReportedBeforeAKillAreKept) {
    std::vector<std::pair<std::string, int32_t>> confirmed;
    int kill = 0;
    for (const KillMoment& moment : KillMoments()) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            platform::Log::SetEchoToStderr(false);
            auto store = SqliteSettings::Open(path_);
            for (int32_t i = 0;; ++i) {
                // One key is written over and over too, so a kill inside a write may tear it.
                store->SetInt("k" + std::to_string(kill) + "-" + std::to_string(i), i);
                store->SetString("last", std::to_string(kill) + ":" + std::to_string(i));
                if (write(pipeEnds[1], &i, sizeof i) != sizeof i) {
                    _exit(1);
                }
            }
        }
        close(pipeEnds[1]);
        std::vector<int32_t> reported;
        int32_t value = 0;
        while (static_cast<int>(reported.size()) < moment.reportedBeforeKill &&
               read(pipeEnds[0], &value, sizeof value) == sizeof value) {
            reported.push_back(value);
        }
        usleep(static_cast<useconds_t>(moment.waitMicroseconds));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(pipeEnds[0], &value, sizeof value) == sizeof value) {
            reported.push_back(value);
        }
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_GE(static_cast<int>(reported.size()), moment.reportedBeforeKill);
        for (int32_t i : reported) {
            confirmed.emplace_back("k" + std::to_string(kill) + "-" + std::to_string(i), i);
        }
        ++kill;
    }

    auto store = SqliteSettings::Open(path_);
    ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
    int lost = 0;
    for (const auto& [key, number] : confirmed) {
        if (store->GetInt(key) != number || !store->HasKey(key)) {
            ++lost;
            ADD_FAILURE() << "write " << key << " was lost";
        }
    }
    RecordProperty("confirmedWrites", static_cast<int>(confirmed.size()));
    EXPECT_EQ(lost, 0) << "of " << confirmed.size() << " confirmed writes";
    EXPECT_TRUE(AsideNames().empty());
}

// A file size limit makes the storage refuse writes the way a full disk does, in a child
// process so the limit cannot touch the test runner.
TEST_F(SqliteSettingsFile, FailedWriteStaysReadableAndIsSavedByALaterWrite) {
    const std::string big(512 * 1024, 'z');
    const int failures = InChild([&] {
        platform::Log::SetEchoToStderr(false);
        auto opened = SqliteSettings::Open(path_);
        auto* store = dynamic_cast<SqliteSettings*>(opened.get());
        if (store == nullptr) {
            return 100;
        }
        store->SetInt("before", 1);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit normal{};
        getrlimit(RLIMIT_FSIZE, &normal);
        rlimit small = normal;
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);

        int bad = 0;
        LogCapture capture;
        store->SetString("big", big);
        bad |= capture.Contains("\"big\"", LogLevel::Error) ? 0 : 1;
        bad |= store->GetString("big") == big ? 0 : 2;
        bad |= store->UnsavedCount() == 1 ? 0 : 4;

        setrlimit(RLIMIT_FSIZE, &normal);
        store->SetInt("after", 2);
        bad |= store->UnsavedCount() == 0 ? 0 : 8;
        return bad;
    });
    EXPECT_EQ(failures, 0);
    auto store = SqliteSettings::Open(path_);
    EXPECT_EQ(store->GetInt("before"), 1);
    EXPECT_EQ(store->GetString("big"), big);
    EXPECT_EQ(store->GetInt("after"), 2);
}

// A full disk at launch: SQLite cannot even make the side files it reads a WAL store with
// and reports a disk I/O error. The stored values are served read-only, as for a read-only
// folder, with the one warning; writes stay in memory and the file is left as it was. (The
// file size limit of a child process refuses every write the way a full disk does.)
TEST_F(SqliteSettingsFile, FullDiskAtOpenServesTheStoredValuesReadOnly) {
    WritePlayedStore(path_);
    const std::string original = ReadBytes(path_);
    const int failures = InChild([&] {
        platform::Log::SetEchoToStderr(false);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{};
        getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        LogCapture capture;
        auto opened = SqliteSettings::Open(path_);
        auto* store = dynamic_cast<SqliteSettings*>(opened.get());
        if (store == nullptr) {
            return 1;
        }
        int bad = store->ReadOnly() ? 0 : 2;
        bad |= store->GetInt("survivalHigh") == 100 && store->GetInt("currentCoins") == 250 &&
                       store->GetString("MenuMusicB") == "False"
                   ? 0
                   : 4;
        store->SetInt("survivalHigh", 500);
        bad |= store->GetInt("survivalHigh") == 500 ? 0 : 8;
        opened.reset();
        size_t warnings = 0;
        for (const auto& line : capture.Lines()) {
            bad |= line.level == LogLevel::Error ? 16 : 0;
            warnings += line.level == LogLevel::Warning;
        }
        bad |= warnings == 1 && capture.Contains("will not be kept", LogLevel::Warning) ? 0 : 32;
        return bad;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(AsideNames().empty());
    EXPECT_EQ(ReadBytes(path_), original);
    EXPECT_EQ(SqliteSettings::Open(path_)->GetInt("survivalHigh"), 100);
}

} // namespace
