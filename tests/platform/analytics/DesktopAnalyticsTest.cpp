// The desktop analytics service: its JSON lines, the writer thread, rotation at 1 MiB, the
// dependency check on a worker thread, and a process killed in a burst of events.

#include "platform/analytics/desktop/DesktopAnalytics.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::AnalyticsParameter;
using platform::DependencyStatus;
using platform::DesktopAnalytics;

// Runs the desktop analytics service against real files in a temporary folder that the fixture
// makes for each test and removes afterwards. Most tests hand events to a service, wait with Flush
// or let the service go out of scope, then read the file back and parse each line as JSON. That
// wait matters, since the lines are written on another thread. The line format is checked through
// the static functions, without any service, and the kill test runs its service in a forked child.
class DesktopAnalyticsTest : public ::testing::Test {
protected:
    // mkdtemp overwrites the six X's in place, so it needs the writable buffer of a non-const
    // string. The closing "/" is needed because the tests build paths by plain concatenation, as
    // in folder_ + kFileName.
    DesktopAnalyticsTest() {
        std::string pattern = (fs::temp_directory_path() / "skyreach-analytics-XXXXXX").string();
        folder_ = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~DesktopAnalyticsTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A file that can't be opened gives no lines. A last line without a line break is still
    // returned, so the result alone doesn't tell a torn ending from a whole one.
    static std::vector<std::string> Lines(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Runs one dependency check and returns its status and whether it completed on a thread
    // other than this one.
    static std::pair<DependencyStatus, bool> Check(DesktopAnalytics& service) {
        std::promise<std::pair<DependencyStatus, bool>> done;
        const auto caller = std::this_thread::get_id();
        // The callback refers to locals of this frame; get() below holds the frame until the
        // result has arrived. A callback that never came would hang the test rather than fail it.
        service.CheckAndFixDependenciesAsync([&](DependencyStatus status) {
            done.set_value({status, std::this_thread::get_id() != caller});
        });
        return done.get_future().get();
    }

    std::string folder_;
};

TEST_F(DesktopAnalyticsTest, LinesCarryTimeNameAndTypedParameters) {
    // The literal of "broken" is split because a hex escape takes every hex digit that follows:
    // written in one piece, the b would become part of \xfe.
    const std::vector<AnalyticsParameter> parameters = {
        {"count", int64_t{1}},
        {"big", std::numeric_limits<int64_t>::max()},
        {"ratio", 0.5},
        {"action", std::string("on")},
        {"broken", std::string("a\xff\xfe"
                               "b")}, // not UTF-8: replaced, never thrown over
        {"nan", std::numeric_limits<double>::quiet_NaN()},
    };
    const Json event = Json::parse(DesktopAnalytics::EventLine("T", "install_day", parameters));
    EXPECT_EQ(event["time"], "T");
    EXPECT_EQ(event["type"], "event");
    EXPECT_EQ(event["name"], "install_day");
    ASSERT_EQ(event["parameters"].size(), parameters.size());
    // Runs parallel to the parameters above, so a new parameter needs its type here too.
    const char* types[] = {"int", "int", "double", "string", "string", "double"};
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(event["parameters"][i]["name"], parameters[i].name);
        EXPECT_EQ(event["parameters"][i]["type"], types[i]);
    }
    EXPECT_EQ(event["parameters"][0]["value"], 1);
    // Read as int64_t because 9223372036854775807 has no exact double; a writer going through
    // floating point would change it.
    EXPECT_EQ(event["parameters"][1]["value"].get<int64_t>(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(event["parameters"][2]["value"], 0.5);
    EXPECT_EQ(event["parameters"][3]["value"], "on");
    // JSON has no NaN, so the value is null while the type still says "double".
    EXPECT_TRUE(event["parameters"][5]["value"].is_null());

    const Json bare = Json::parse(DesktopAnalytics::EventLine("T", "app_open", {}));
    EXPECT_TRUE(bare["parameters"].is_array() && bare["parameters"].empty());

    const Json user = Json::parse(DesktopAnalytics::UserPropertyLine("T", "session_count", "1"));
    // Comparing whole objects also catches an extra field, which checks of single fields would let
    // through.
    EXPECT_EQ(
        user,
        (Json{
            {"time", "T"}, {"type", "user_property"}, {"name", "session_count"}, {"value", "1"}}));

    const std::string now = DesktopAnalytics::NowText();
    // 10 characters of date, the T, 12 of time with milliseconds and the Z make 24. The rotation
    // test relies on this fixed width.
    EXPECT_EQ(now.size(), 24u) << now; // 2026-12-25T01:41:17.123Z
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
}

TEST_F(DesktopAnalyticsTest, EventsAndUserPropertiesAreAppendedInOrder) {
    {
        DesktopAnalytics service(folder_, true);
        service.LogEvent("app_open");
        service.SetUserProperty("session_count", "1");
        const std::vector<AnalyticsParameter> p = {{"count", int64_t{1}},
                                                   {"gplay_count", int64_t{1}}};
        service.LogEvent("gameplay", p);
        // The service is still alive here, so only Flush ensures that the three lines are in the
        // file before it is read.
        service.Flush();
        const auto lines = Lines(service.FilePath());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(Json::parse(lines[0])["name"], "app_open");
        EXPECT_EQ(Json::parse(lines[1])["value"], "1");
        EXPECT_EQ(Json::parse(lines[2])["parameters"][1]["name"], "gplay_count");
    }
    {
        DesktopAnalytics again(folder_, true); // a later launch appends
        again.LogEvent("app_open");
    } // going away writes out what was handed over
    EXPECT_EQ(Lines(folder_ + DesktopAnalytics::kFileName).size(), 4u);
}

TEST_F(DesktopAnalyticsTest, ManyThreadsHandOverWholeLines) {
    DesktopAnalytics service(folder_, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&service, t] {
            for (int i = 0; i < 500; ++i) {
                const std::vector<AnalyticsParameter> p = {{"thread", int64_t{t}},
                                                           {"i", int64_t{i}}};
                service.LogEvent("burst", p);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    service.Flush();
    const auto lines = Lines(service.FilePath());
    ASSERT_EQ(lines.size(), 2000u);
    // next[t] is the number expected in thread t's next line. Threads may interleave freely:
    // (0,0), (1,0), (0,1) passes, but (0,1) ahead of (0,0) fails.
    std::vector<int> next(4, 0);
    for (const std::string& line : lines) {
        const Json j = Json::parse(line);
        const int t = j["parameters"][0]["value"];
        EXPECT_EQ(j["parameters"][1]["value"], next[t]++) << "one thread's lines keep their order";
    }
}

TEST_F(DesktopAnalyticsTest, TheFileMovesAsideAtOneMebibyteKeepingOneOldFile) {
    DesktopAnalytics service(folder_, true);
    const std::vector<AnalyticsParameter> p = {{"padding", std::string(1000, 'x')}};
    // One measured line stands for all, since the time has a fixed width; the 1 is the line break.
    const size_t lineSize =
        DesktopAnalytics::EventLine(DesktopAnalytics::NowText(), "e", p).size() + 1;
    // Rounds down to the whole lines that fit. With lines of 1100 bytes that would be 953
    // (1,048,300 of 1,048,576 bytes), and the 954th would have to start a new file.
    const size_t perFile = DesktopAnalytics::kRotateBytes / lineSize;
    for (size_t i = 0; i < perFile + 10; ++i) {
        service.LogEvent("e", p);
    }
    service.Flush();
    EXPECT_EQ(Lines(service.OldFilePath()).size(), perFile);
    EXPECT_LE(fs::file_size(service.OldFilePath()), DesktopAnalytics::kRotateBytes);
    EXPECT_EQ(Lines(service.FilePath()).size(), 10u);

    // The current file already holds 10 lines, so perFile - 10 of these fill it and the last 10
    // land in a fresh one.
    for (size_t i = 0; i < perFile; ++i) { // fills the new file and moves it aside again
        service.LogEvent("e", p);
    }
    service.Flush();
    EXPECT_EQ(Lines(service.OldFilePath()).size(), perFile);
    EXPECT_EQ(Lines(service.FilePath()).size(), 10u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) {
        ++files;
    }
    EXPECT_EQ(files, 2u) << "one old file only";
}

TEST_F(DesktopAnalyticsTest, TheDependencyCheckCompletesOnAWorkerThread) {
    DesktopAnalytics enabled(folder_, true);
    EXPECT_EQ(Check(enabled), std::make_pair(DependencyStatus::Available, true));

    DesktopAnalytics disabled(folder_, false); // --no-analytics
    EXPECT_EQ(Check(disabled), std::make_pair(DependencyStatus::UnavailableDisabled, true));

    // A path that runs through a plain file can't be opened by any user, root included, which
    // removing folder permissions would not ensure.
    std::ofstream(folder_ + "plain-file") << "not a folder";
    platform::LogCapture log;
    DesktopAnalytics unwritable(folder_ + "plain-file/", true);
    EXPECT_EQ(Check(unwritable), std::make_pair(DependencyStatus::UnavailablePermission, true));
    EXPECT_TRUE(log.Contains("cannot open", platform::LogLevel::Warning));
}

TEST_F(DesktopAnalyticsTest, AFailingFileIsReportedOnceAndNothingBlocks) {
    platform::LogCapture log;
    std::ofstream(folder_ + "plain-file") << "not a folder";
    DesktopAnalytics service(folder_ + "plain-file/", true);
    for (int i = 0; i < 5; ++i) {
        service.LogEvent("lost");
    }
    service.Flush();
    int errors = 0;
    for (const auto& line : log.Lines()) {
        errors += line.level == platform::LogLevel::Error ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
}

// A child process floods the service with events and is killed at some moment of the flood;
// whatever it was doing, every line but possibly the last one is a whole JSON object.
TEST_F(DesktopAnalyticsTest, AKilledProcessLeavesWholeLinesButPossiblyTheLast) {
    const std::string path = folder_ + DesktopAnalytics::kFileName;
    for (int round = 0; round < 3; ++round) {
        // A file left by the previous round could satisfy the size check below before the new
        // child had written anything.
        fs::remove(path);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Built after the fork, because a child gets only the thread that called fork. The
            // endless loop keeps the child from ever returning into the test framework.
            DesktopAnalytics service(folder_, true);
            const std::vector<AnalyticsParameter> p = {{"padding", std::string(3000, 'y')},
                                                       {"n", int64_t{7}}};
            for (;;) {
                service.LogEvent("burst", p);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The rounds wait for 200,000, 350,000 and 500,000 bytes, so the kill falls at different
        // depths of the flood.
        const uintmax_t enough = 200'000 + static_cast<uintmax_t>(round) * 150'000;
        std::error_code ec;
        while ((!fs::exists(path, ec) || fs::file_size(path, ec) < enough) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(child, SIGKILL);
        // Once the child is reaped nothing writes to the file any more, so the content read next
        // is final.
        waitpid(child, nullptr, 0);

        std::ifstream in(path, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        ASSERT_GE(content.size(), enough);
        std::vector<std::string> lines;
        std::stringstream stream(content);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        // Looked up in the raw content because getline drops the line break that tells a finished
        // last line from a torn one.
        const bool lastIsWhole = content.back() == '\n';
        const size_t mustParse = lastIsWhole ? lines.size() : lines.size() - 1;
        ASSERT_GT(mustParse, 10u);
        for (size_t i = 0; i < mustParse; ++i) {
            ASSERT_TRUE(Json::accept(lines[i])) << "line " << i + 1 << " of " << lines.size();
        }
    }
}

// A line torn off by a kill or a full disk, left at the end by an earlier run: the next run
// does not append to it, so the file stays whole lines; files that end in a line break (or
// are empty) are left as they are.
TEST_F(DesktopAnalyticsTest, ATornLastLineIsCutBeforeTheNextRunAppends) {
    const std::string path = folder_ + DesktopAnalytics::kFileName;
    const std::string whole = R"({"time":"t","type":"event","name":"a"})"
                              "\n";
    struct Case {
        const char* what;
        std::string before;
        std::string kept;
    };
    // Over 10,000 bytes without a line break, so looking at a short tail of the file isn't enough
    // to find where the torn line begins.
    const std::string longTorn = R"({"time":"t","type":"event","name":")" + std::string(10000, 'n');
    for (const Case& c :
         {Case{"torn after whole lines", whole + whole + R"({"time":"t","nam)", whole + whole},
          Case{"torn over many blocks", whole + longTorn, whole},
          Case{"only a torn line", R"({"ti)", ""},
          Case{"whole lines", whole + whole, whole + whole}, Case{"empty", "", ""}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        {
            DesktopAnalytics service(folder_, true);
            service.LogEvent("b", {});
            service.Flush();
        }
        const std::vector<std::string> lines = Lines(path);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            // This is what catches a leftover fragment in the "only a torn line" case, where kept
            // is empty and the prefix check below passes on anything: {"ti followed by the new
            // event is not JSON.
            EXPECT_TRUE(Json::accept(line)) << line.substr(0, 80);
        }
        std::ifstream in(path, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(content.substr(0, c.kept.size()), c.kept);
        EXPECT_EQ(Json::parse(lines.back())["name"], "b");
    }
}

} // namespace
