// The script driver's commands against a small scene of probes, in process.

#include "app/ScriptDriver.h"
#include "common/Probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Writes a tiny asset folder, starts a headless runtime on it and feeds script text straight to a
// driver, comparing the exact text printed. SetUp builds the assets, the runtime and then the
// driver, which prints into the stream that Run clears and returns. gtest makes a fresh fixture
// for each test, but the lines of one script, and later Run calls in the same test, act on one
// live scene. The expected values therefore depend on the order of the lines.
class DriverCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RegisterTestTypes();
        dir = std::filesystem::temp_directory_path() /
              ("skyreach-cmds-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "assets/scenes");
        std::filesystem::create_directories(dir / "assets/templates");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the runtime reads it.
        std::ofstream(dir / "assets/templates/Spark.json") << R"({"name": "Spark"})";
        // The expected values in the tests come from here. Hub refers to its own child by path,
        // Arm's position is relative to Hub, and the second object is inactive and has a space in
        // its name.
        std::ofstream(dir / "assets/scenes/Start.json") << R"({"objects": [
          {"name": "Hub", "position": [1, 0, 0], "components": [{"type": "Probe", "fields": {
             "number": 3, "label": "hub", "other": "Hub/Arm"}}],
           "children": [{"name": "Arm", "position": [0, 2, 0]}]},
          {"name": "Sleeping Thing", "active": false, "components": [{"type": "Probe"}]}
        ]})";
        RuntimeOptions options;
        options.headless = true;
        options.settings = ":memory:";
        options.quiet = true;
        options.dataFolder = (dir / "data").string();
        options.assets = (dir / "assets").string();
        runtime = std::make_unique<Runtime>(options);
        std::string error;
        // A failed start ends SetUp here; gtest then skips the test body but still calls TearDown,
        // where resetting an empty driver does nothing.
        ASSERT_TRUE(runtime->Start(error)) << error;
        driver = std::make_unique<ScriptDriver>(*runtime, out);
    }
    void TearDown() override {
        // The driver works on the runtime it was built from, so it goes first; the folder goes
        // last, after the runtime that was given it.
        driver.reset();
        runtime.reset();
        std::filesystem::remove_all(dir);
    }
    // Runs the lines; returns what was printed.
    std::string Run(const std::string& script, int expectedFailures = 0) {
        // Drops the output of an earlier call, so the result holds this script's lines alone.
        out.str("");
        std::istringstream in(script);
        EXPECT_EQ(driver->Run(in), expectedFailures) << out.str();
        return out.str();
    }

    std::filesystem::path dir;
    std::ostringstream out;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<ScriptDriver> driver;
};

TEST_F(DriverCommandsTest, ReadsAndWritesFieldsOfEveryKind) {
    // A set that succeeds prints nothing, so the answers are those of the get lines. A label takes
    // the rest of its line, spaces included, while the object name with a space is quoted. The
    // reference stored as Hub/Arm reads back as the bare name Arm, and an inactive object can
    // still be referenced.
    EXPECT_EQ(Run("get Hub Probe number\n"
                  "set Hub Probe number -12\n"
                  "get Hub Probe number\n"
                  "set Hub Probe label two words\n"
                  "get Hub Probe label\n"
                  "get Hub Probe other\n"
                  "set Hub Probe other null\n"
                  "get Hub Probe other\n"
                  "set Hub Probe other \"Sleeping Thing\"\n"
                  "get Hub Probe other\n"
                  "set Hub Probe flag true\n"
                  "get Hub Probe flag\n"
                  "set Hub Probe mood Angry\n"
                  "get Hub Probe mood\n"
                  "set Hub Probe offset 1 -2 0.5\n"
                  "get Hub Probe offset\n"
                  "set Hub Probe spawn Spark\n"
                  "get Hub Probe spawn\n"
                  "set Hub Probe amount 0.1\n"
                  "get Hub Probe amount\n"
                  "set Hub Probe list [Hub, null]\n"
                  "get Hub Probe list\n"),
              "Hub.Probe.number = 3\n"
              "Hub.Probe.number = -12\n"
              "Hub.Probe.label = two words\n"
              "Hub.Probe.other = Arm\n"
              "Hub.Probe.other = null\n"
              "Hub.Probe.other = Sleeping Thing\n"
              "Hub.Probe.flag = true\n"
              "Hub.Probe.mood = Angry\n"
              "Hub.Probe.offset = 1 -2 0.5\n"
              "Hub.Probe.spawn = Spark\n"
              "Hub.Probe.amount = 0.1\n"
              "Hub.Probe.list = [Hub, null]\n");
}

TEST_F(DriverCommandsTest, CallsStaticsPositionsAndLog) {
    // Add 5 turns the scene's 3 into 8. Positions are in world space: Arm starts at (1, 0, 0) +
    // (0, 2, 0) = 1 2 0, and a setpos that wrote the local position would read back as 1 0 10.
    // count leaves out the inactive object, hence 0.
    EXPECT_EQ(Run("call Hub Probe Add 5\n"
                  "get Hub Probe number\n"
                  "static Probe.sharedCount 9\n"
                  "static Probe.sharedCount\n"
                  "pos Arm\n"
                  "setpos Arm 0 0 10\n"
                  "pos Arm\n"
                  "count Arm\n"
                  "count \"Sleeping Thing\"\n"),
              "Hub.Probe.number = 8\n"
              "Probe.sharedCount = 9\n"
              "Arm = 1 2 0\n"
              "Arm = 0 0 10\n"
              "count Arm = 1\n"
              "count Sleeping Thing = 0\n");
    platform::Log::Warning("something odd");
    // The first log prints the pending warning and uses it up, so the second prints nothing.
    EXPECT_EQ(Run("log\nlog\n"), "log: warning: something odd\n");
}

TEST_F(DriverCommandsTest, EachBadLineSaysWhatFailed) {
    // All 18 lines fail with one error each, so a bad line does not end the script. The upper
    // bound for seconds keeps a count at 60 frames a second within 32 bits: 35791394 * 60 =
    // 2147483640, just under 2147483647. nan is worth its own line because it compares false with
    // both bounds.
    EXPECT_EQ(Run("get Hub Nothing x\n"
                  "get Hub Probe nope\n"
                  "set Hub Probe number lots\n"
                  "set Hub Probe mood Furious\n"
                  "set Hub Probe other Nobody\n"
                  "call Hub Probe Add\n"
                  "call Hub Probe Fly\n"
                  "static Probe.nothing\n"
                  "pref set k float 1\n"
                  "pref set k int 99999999999\n"
                  "setpos Hub 1 2\n"
                  "timescale -1\n"
                  "timescale inf\n"
                  "timescale 1e9\n"
                  "seconds nan\n"
                  "seconds 1e30\n"
                  "seconds -1\n"
                  "get \"Hub\n",
                  18),
              "error: object \"Hub\" has no component \"Nothing\"\n"
              "error: Probe has no field \"nope\"\n"
              "error: Probe.number: expected an integer, not \"lots\"\n"
              "error: Probe.mood: no value \"Furious\" in Mood\n"
              "error: Probe.other: no object \"Nobody\"\n"
              "error: Probe.Add needs a whole-number argument\n"
              "error: Probe has no operation \"Fly\"\n"
              "error: Probe has no process-wide field \"nothing\"\n"
              "error: pref set: the kind is int or string, not \"float\"\n"
              "error: pref set: not a 32-bit integer: \"99999999999\"\n"
              "error: usage: setpos OBJECT X Y Z\n"
              "error: timescale needs a number from 0 to 100, not \"-1\"\n"
              "error: timescale needs a number from 0 to 100, not \"inf\"\n"
              "error: timescale needs a number from 0 to 100, not \"1e9\"\n"
              "error: seconds needs a number from 0 to 35791394, not \"nan\"\n"
              "error: seconds needs a number from 0 to 35791394, not \"1e30\"\n"
              "error: seconds needs a number from 0 to 35791394, not \"-1\"\n"
              "error: unclosed quote in \"get \"Hub\"\n");
}

// A driver given a frame budget runs no frame past it: a command that would go past fails
// and runs nothing.
TEST_F(DriverCommandsTest, AFrameBudgetIsKept) {
    // The budget is checked as a difference, so frames counted before this point do not matter.
    const int64_t before = runtime->World().GetClock().FrameCount();
    driver->SetFrameBudget(10);
    // The first line leaves 6 of the 10 frames. At 60 frames a second 0.2 seconds asks for 12,
    // which is refused whole, so the 6 are still there for the third line and the last one finds
    // 0.
    EXPECT_EQ(Run("frames 4\n"
                  "seconds 0.2\n"
                  "frames 6\n"
                  "frames 1\n",
                  2),
              "error: the frame budget of this run is spent (6 left, 12 asked)\n"
              "error: the frame budget of this run is spent (0 left, 1 asked)\n");
    EXPECT_EQ(runtime->World().GetClock().FrameCount() - before, 10);
}

} // namespace
