// Whole launches of the game, headless, on the desktop analytics service: the analytics.jsonl
// of a first launch and of a second launch on the same day, read back line by line, and a
// launch with the service switched off.

#include "analytics/AnalyticsFixture.h"
#include "app/Runtime.h"
#include "app/ScriptDriver.h"
#include "platform/analytics/desktop/DesktopAnalytics.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_support::AnalyticsTest;

// Runs a whole Runtime against a temporary folder of its own. The folder lasts for the test, so a
// second launch finds the settings and the analytics file of the first.
class LaunchFileTest : public AnalyticsTest {
protected:
    LaunchFileTest() {
        std::string pattern = (fs::temp_directory_path() / "skyreach-launch-XXXXXX").string();
        // mkdtemp writes the unique name over the six X in place, so it needs a writable buffer;
        // the result is then copied into folder_.
        folder_ = mkdtemp(pattern.data());
    }
    ~LaunchFileTest() override {
        platform::Device::SetDataFolder("");
        // The overload taking an error code reports failure without throwing, as a destructor
        // must; at worst a temporary folder stays behind.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // One launch from the start scene: 6 seconds of frames (or the script), then quit.
    void Launch(bool noAnalytics = false, const std::string& script = "") {
        AnalyticsManager::ResetLaunchState(); // what a new process starts with
        RuntimeOptions options;
        options.headless = true;
        options.quiet = true;
        options.dataFolder = folder_;
        options.seedGiven = true;
        options.seed = 7;
        options.noAnalytics = noAnalytics;
        // Destroyed on each way out of this function, which is the quit; the tests read the files
        // only after that.
        auto runtime = std::make_unique<Runtime>(options);
        std::string error;
        // A failed assertion leaves only this function, so the test body goes on to its own
        // checks.
        ASSERT_TRUE(runtime->Start(error)) << error;
        if (script.empty()) {
            // Six seconds cover the 4-second delay with room for the check before it.
            runtime->RunFrames(6 * 60);
            return;
        }
        ScriptDriver driver(*runtime, printed_);
        std::istringstream in(script);
        EXPECT_EQ(driver.Run(in), 0) << printed_.str();
    }

    std::vector<Json> Lines() const {
        // A file that does not exist reads as no lines, so an empty result does not tell a missing
        // file from an empty one.
        std::ifstream in(folder_ + "/" + platform::DesktopAnalytics::kFileName);
        std::vector<Json> lines;
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(Json::accept(line)) << line;
            // With exceptions off, a broken line becomes a discarded value and the lines after it
            // are still read.
            lines.push_back(Json::parse(line, nullptr, false));
        }
        return lines;
    }

    static void ExpectEvent(const Json& line, const char* name,
                            const std::vector<std::pair<const char*, int>>& parameters) {
        EXPECT_EQ(line["type"], "event");
        EXPECT_EQ(line["name"], name);
        // Stops before the loop could index past the end. The line is const, so the key must be
        // present even for an event without parameters.
        ASSERT_EQ(line["parameters"].size(), parameters.size()) << line.dump();
        for (size_t i = 0; i < parameters.size(); ++i) {
            EXPECT_EQ(line["parameters"][i], (Json{{"name", parameters[i].first},
                                                   {"type", "int"},
                                                   {"value", parameters[i].second}}));
        }
    }
    static void ExpectUserProperty(const Json& line, const char* name, const std::string& value) {
        EXPECT_EQ(line["type"], "user_property");
        EXPECT_EQ(line["name"], name);
        EXPECT_EQ(line["value"], value);
    }

    std::string StoredLastPlayed() const {
        // Opens the database afresh, so the value comes from disk and not from the finished
        // runtime's memory.
        auto store = platform::SqliteSettings::Open(folder_ + "/settings.db");
        return store->GetString("LastPlayed");
    }

    std::string folder_;
    std::ostringstream printed_;
};

TEST_F(LaunchFileTest, AFirstLaunchAndASecondOnTheSameDayReadBackLineByLine) {
    Launch();
    std::vector<Json> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    ExpectEvent(lines[0], "app_open", {});
    ExpectUserProperty(lines[1], "session_count", "1");
    ExpectEvent(lines[2], "install_day", {{"count", 1}, {"day_count", 1}});
    ExpectUserProperty(lines[3], "days_since_lastplay", "739974");
    for (const Json& line : lines) {
        const std::string time = line["time"];
        // 24 characters ending in Z fit a UTC time with milliseconds, such as
        // 2026-12-25T15:30:00.000Z.
        EXPECT_EQ(time.size(), 24u);
        EXPECT_EQ(time.back(), 'Z');
    }
    EXPECT_EQ(StoredLastPlayed(), kTodayText);

    platform::Calendar::SetNowOverride(platform::LocalDateTime{2026, 12, 25, 22, 0, 0});
    Launch();
    lines = Lines();
    // The file is appended to: four lines from the first launch and three from this one.
    // session_count is 1 again because it counts within one launch, whereas the stored date
    // carries over and selects the gameplay event.
    ASSERT_EQ(lines.size(), 7u);
    ExpectEvent(lines[4], "app_open", {});
    ExpectUserProperty(lines[5], "session_count", "1");
    ExpectEvent(lines[6], "gameplay", {{"count", 1}, {"gplay_count", 1}});
    EXPECT_EQ(StoredLastPlayed(), kTodayText);
}

TEST_F(LaunchFileTest, AScriptedAirplaneModeHoldsTheReportUntilTheNetworkComes) {
    // The network returns at 3 s, and the 3.5 s left are half a second short of the report delay.
    Launch(false, "network none\nseconds 3\nlog\nnetwork lan\nseconds 3.5\nlog\n");
    EXPECT_TRUE(Lines().empty()) << "4 s after readiness is not yet reached";
    // Copied before the next launch, because printed_ gathers the output of each scripted launch
    // in the test.
    const std::string printed = printed_.str();
    size_t retries = 0;
    for (size_t at = printed.find("log: Internet is not Connected"); at != std::string::npos;
         at = printed.find("log: Internet is not Connected", at + 1)) {
        ++retries;
    }
    EXPECT_EQ(retries, 3u) << printed; // at 0, 1 and 2 s; the next test at 3 s finds the network
    EXPECT_NE(printed.find("log: Internet is Connected !"), std::string::npos) << printed;

    Launch(false, "network none\nseconds 2\nnetwork carrier\nseconds 6\n");
    // The first launch ended before its report and stored no date, so this one still sends the
    // four records of a first launch. Connected by about 2 s, it reports near 6 s of its 8.
    EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(LaunchFileTest, WithAnalyticsSwitchedOffNothingIsWritten) {
    platform::LogCapture log;
    Launch(true);
    EXPECT_TRUE(log.Contains("Could not resolve all analytics dependencies: UnavailableDisabled",
                             platform::LogLevel::Error));
    // The file must not exist at all; Lines could not show this.
    EXPECT_FALSE(fs::exists(folder_ + "/" + platform::DesktopAnalytics::kFileName));
    EXPECT_EQ(StoredLastPlayed(), "");
}

} // namespace
