// The behaviour every settings backend shares, run against the in-memory store and the SQLite
// file store. For the file store each case also reads the values back after closing and
// reopening the file, so a value that only lived in the cache would be caught.

#include "TempFolder.h"

#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/settings/memory/MemorySettings.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using platform::Settings;
using skyreach_test::TempFolder;

// Ignores the path and hands out a new, empty store on each call, so reopening could not bring
// values back; kReopens is false for that reason.
struct MemoryBackend {
    static std::unique_ptr<Settings> Open(const std::string&) {
        return std::make_unique<platform::MemorySettings>();
    }
    static constexpr bool kReopens = false;
};

struct SqliteBackend {
    static std::unique_ptr<Settings> Open(const std::string& path) {
        return platform::SqliteSettings::Open(path);
    }
    static constexpr bool kReopens = true;
};

// One fixture body for both backends. Tests write through store_ and put their expectations in a
// callable given to CheckNowAndAfterReopen, which may run it twice, so the callable must not
// depend on running once or change what it checks.
template <typename Backend> class SettingsContract : public ::testing::Test {
protected:
    // Runs check on the open store and, for a file store, again on a reopened one.
    template <typename Check> void CheckNowAndAfterReopen(Check check) {
        {
            SCOPED_TRACE("same run");
            check(*store_);
        }
        if (Backend::kReopens) {
            // The old store is closed before the file is opened again. Assigning directly would
            // open the second store while the first still held the file, and the check would no
            // longer prove that a closed file has the values.
            store_.reset();
            store_ = Backend::Open(path_);
            SCOPED_TRACE("after reopening");
            check(*store_);
        }
    }

    // The order of these three members matters: path_ is built from folder_ and store_ is opened
    // from path_. Destruction runs backwards, so the store closes before its folder object goes
    // away.
    TempFolder folder_;
    std::string path_ = folder_.Path("settings.db");
    std::unique_ptr<Settings> store_ = Backend::Open(path_);
};

struct BackendNames {
    template <typename T> static std::string GetName(int) {
        return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
    }
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
// Every TYPED_TEST of this suite runs once per backend, with Memory or Sqlite in the test name.
TYPED_TEST_SUITE(SettingsContract, Backends, BackendNames);

// Keys that would break a store pasting text into SQL, plus case and space variants that
// must stay distinct keys.
const std::vector<std::string> kAwkwardKeys = {
    "survivalHigh",
    "SurvivalHigh",
    "survivalHigh ",
    "",
    "it's",
    "\"quoted\"",
    "Robert'); DROP TABLE settings; --",
    "' OR '1'='1",
    "?1",
    "%_*",
    "ключ 鍵 🚀",
    std::string("nul\0inside", 10),
};

// HasKey is asked besides the getters because 0 and an empty string are also values a key can
// really hold.
TYPED_TEST(SettingsContract, MissingKeysReadAsDefaults) {
    Settings& store = *this->store_;
    for (const std::string& key : kAwkwardKeys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.HasKey(key));
        EXPECT_EQ(store.GetInt(key), 0);
        EXPECT_EQ(store.GetString(key), "");
    }
}

TYPED_TEST(SettingsContract, IntegersRoundTrip) {
    // The limits of the 32-bit range are included, along with 0, which a getter alone could not
    // tell from a missing key.
    const std::vector<int32_t> values = {0, 1, -1, 2, 123, INT32_MIN, INT32_MAX, INT32_MIN + 1};
    for (size_t i = 0; i < values.size(); ++i) {
        this->store_->SetInt("int" + std::to_string(i), values[i]);
    }
    this->CheckNowAndAfterReopen([&](Settings& store) {
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string key = "int" + std::to_string(i);
            EXPECT_TRUE(store.HasKey(key)) << key;
            EXPECT_EQ(store.GetInt(key), values[i]) << key;
        }
    });
}

TYPED_TEST(SettingsContract, StringsRoundTrip) {
    // The explicit length 10 keeps the bytes after the NUL, which a plain literal would cut to
    // "nul". The entry "123" must come back as text although it looks like a number.
    const std::vector<std::string> values = {
        "",
        "True",
        "TEST_ACHIEVEMENT_1_ID",
        "  spaces kept  ",
        "7/14/2025",
        "ünïcødé ✓ 星 🚀",
        "'; DROP TABLE settings; --",
        "line\nbreak\ttab",
        std::string("nul\0inside", 10),
        std::string(200000, 'x'),
        "123",
    };
    for (size_t i = 0; i < values.size(); ++i) {
        this->store_->SetString("text" + std::to_string(i), values[i]);
    }
    this->CheckNowAndAfterReopen([&](Settings& store) {
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string key = "text" + std::to_string(i);
            EXPECT_TRUE(store.HasKey(key)) << key;
            EXPECT_EQ(store.GetString(key), values[i]) << key;
        }
    });
}

TYPED_TEST(SettingsContract, AwkwardKeysAreDistinctKeys) {
    for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
        // Values start at 1, so none equals the 0 of a missing key. If a store merged
        // "survivalHigh" (1) with "SurvivalHigh" (2), the later write would win and the first read
        // would give 2.
        this->store_->SetInt(kAwkwardKeys[i], static_cast<int32_t>(i) + 1);
    }
    this->CheckNowAndAfterReopen([&](Settings& store) {
        for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
            EXPECT_EQ(store.GetInt(kAwkwardKeys[i]), static_cast<int32_t>(i) + 1)
                << kAwkwardKeys[i];
        }
        // This spelling was never written, so finding it would mean that lookups ignore case.
        EXPECT_FALSE(store.HasKey("survivalhigh"));
    });
}

// A key has one value of one kind at a time, and the last write decides both. After 42 is replaced
// by "forty-two", the integer read gives 0 and not the stale 42.
TYPED_TEST(SettingsContract, LaterWriteReplacesValueAndKind) {
    Settings& store = *this->store_;
    store.SetInt("sameKind", 5);
    store.SetInt("sameKind", 7);
    store.SetInt("intThenText", 42);
    store.SetString("intThenText", "forty-two");
    store.SetInt("intThenDigits", 7);
    store.SetString("intThenDigits", "42");
    store.SetString("textThenInt", "hello");
    store.SetInt("textThenInt", 0);
    this->CheckNowAndAfterReopen([](Settings& reopened) {
        EXPECT_EQ(reopened.GetInt("sameKind"), 7);
        EXPECT_EQ(reopened.GetInt("intThenText"), 0);
        EXPECT_EQ(reopened.GetString("intThenText"), "forty-two");
        // A decimal text keeps its value for an integer read (a best score stored as text
        // must not read as lower than it is).
        EXPECT_EQ(reopened.GetInt("intThenDigits"), 42);
        EXPECT_EQ(reopened.GetString("intThenDigits"), "42");
        EXPECT_EQ(reopened.GetString("textThenInt"), "");
        EXPECT_EQ(reopened.GetInt("textThenInt"), 0);
        // Both getters return their defaults for this key, so only HasKey shows that the 0 was
        // stored and the key not removed.
        EXPECT_TRUE(reopened.HasKey("textThenInt"));
    });
}

TYPED_TEST(SettingsContract, BooleanSwitchesRoundTripThroughText) {
    Settings& store = *this->store_;
    store.SetString("MenuMusicB", platform::BoolToText(false));
    store.SetString("SoundEffectsB", platform::BoolToText(true));
    // Written by hand in lower case, a spelling BoolToText does not produce but ParseBool has to
    // accept.
    store.SetString("controllerLeft", "true");
    this->CheckNowAndAfterReopen([](Settings& reopened) {
        EXPECT_EQ(reopened.GetString("MenuMusicB"), "False");
        // ParseBool returns an optional, and an empty one is not equal to false, so this also
        // fails when the text is not recognised.
        EXPECT_EQ(platform::ParseBool(reopened.GetString("MenuMusicB")), false);
        EXPECT_EQ(platform::ParseBool(reopened.GetString("SoundEffectsB")), true);
        EXPECT_EQ(platform::ParseBool(reopened.GetString("controllerLeft")), true);
    });
}

// Text that is neither word gives an empty optional instead of false, so a caller can tell "off"
// from "unreadable". The last case is five characters long: its trailing NUL is not trimmed like a
// space and makes the text invalid.
TEST(ParseBool, IgnoresCaseAndSurroundingSpacesOnly) {
    struct Case {
        std::string text;
        std::optional<bool> expected;
    };
    const std::vector<Case> cases = {
        {"True", true},
        {"true", true},
        {"TRUE", true},
        {"tRuE", true},
        {"False", false},
        {"false", false},
        {"FALSE", false},
        {" true ", true},
        {"\tfalse\n", false},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"yes", std::nullopt},
        {"1", std::nullopt},
        {"0", std::nullopt},
        {"tru", std::nullopt},
        {"truee", std::nullopt},
        {"t rue", std::nullopt},
        {"true false", std::nullopt},
        {std::string("true\0", 5), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ParseBool(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(BoolToText, WritesTheCapitalisedForm) {
    EXPECT_STREQ(platform::BoolToText(true), "True");
    EXPECT_STREQ(platform::BoolToText(false), "False");
}

TEST(SettingsCurrent, WithoutAStoreUsesAnInMemoryOneAndWarnsOnce) {
    // Capturing starts before the first use of Current, so a warning given by that call is
    // counted.
    platform::LogCapture capture;
    Settings::SetCurrent(nullptr);
    Settings::Current().SetInt("currentCoins", 30);
    EXPECT_EQ(Settings::Current().GetInt("currentCoins"), 30);

    platform::MemorySettings installed;
    Settings::SetCurrent(&installed);
    EXPECT_EQ(&Settings::Current(), &installed);
    // The installed store starts empty; the coins written earlier stay in the fallback and are not
    // carried over.
    EXPECT_FALSE(Settings::Current().HasKey("currentCoins"));

    // The installed store is a local that Current refers to directly, so it is detached before it
    // goes out of scope. The 30 read next shows that the same fallback is used again and not a new
    // one.
    Settings::SetCurrent(nullptr);
    EXPECT_EQ(Settings::Current().GetInt("currentCoins"), 30);
    size_t warnings = 0;
    for (const auto& line : capture.Lines()) {
        // The comparison and the text search yield a bool, which adds 1 for a matching line and 0
        // otherwise. Three calls to Current ran without a store, yet the total must be 1.
        warnings += line.level == platform::LogLevel::Warning &&
                    line.text.find("no store installed") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1U);
}

} // namespace
