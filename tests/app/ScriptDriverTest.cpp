// End to end: the real program, headless, answering a script.

#include "BuildConfig.h"
#include "platform/settings/SettingsLock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RunResult {
    // The exit code, or -1 when the pipe could not be opened or the command did not end by a
    // normal exit.
    int status = -1;
    std::string out;
};

// With `errors` the program's error lines come into `out` too.
RunResult RunSkyreach(const std::string& args, const std::string& script = "",
                      bool errors = false) {
    // The process id keeps test programs running side by side out of each other's folder. Calls
    // within one process share it, and each overwrites the last script.
    const auto dir =
        std::filesystem::temp_directory_path() / ("skyreach-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto scriptPath = dir / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the shell opens it.
    std::ofstream(scriptPath) << script;
    // The shell splits this line, which lets args carry several options in one string; paths in it
    // must therefore hold no spaces. The script arrives on standard input, where "--script -"
    // reads it.
    const std::string command = std::string(SKYREACH_BINARY) + " --data " + dir.string() +
                                " --quiet " + args + " < " + scriptPath.string() +
                                (errors ? " 2>&1" : " 2>/dev/null");
    RunResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    std::array<char, 4096> buf{};
    size_t n = 0;
    // Reading goes on to the end of the output before pclose, so a program that writes more than a
    // pipe holds is not left blocked.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        r.out.append(buf.data(), n);
    }
    // pclose waits for the command and returns a wait status, not the exit code: on Linux an exit
    // with 2 comes back as 512, and WEXITSTATUS turns it into 2 again.
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Only the commands that ask for something print a line; setters, frames, touches and keys are
// silent. Loader goes from 1 to 0 over a single frame, which is the hand-over to the game scene.
// The key is pressed as "V" and let go as "v", so names must be accepted in either case.
TEST(ScriptDriver, AnswersAScriptEndToEnd) {
    const RunResult r = RunSkyreach("--headless --settings :memory: --seed 7 --script -",
                                    "# the start scene hands over to the game scene\n"
                                    "count Loader\n"
                                    "frames 1\n"
                                    "count Loader\n"
                                    "count GamePlay\n"
                                    "timescale\n"
                                    "timescale 0.5\n"
                                    "timescale\n"
                                    "pref get survivalHigh\n"
                                    "pref set survivalHigh int 42\n"
                                    "pref set controllerLeft string True\n"
                                    "pref get survivalHigh\n"
                                    "pref get controllerLeft\n"
                                    "setpos GamePlay 1 2.5 -3\n"
                                    "pos GamePlay\n"
                                    "seconds 0.5\n"
                                    "touch 100 200\n"
                                    "frames 1\n"
                                    "release\n"
                                    "key down V\n"
                                    "key up v\n"
                                    "frames 1\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The whole output is compared, so an extra line from a silent command fails the test too.
    EXPECT_EQ(r.out, "count Loader = 1\n"
                     "count Loader = 0\n"
                     "count GamePlay = 1\n"
                     "timescale = 1\n"
                     "timescale = 0.5\n"
                     "survivalHigh = (missing)\n"
                     "survivalHigh = 42\n"
                     "controllerLeft = True\n"
                     "GamePlay = 1 2.5 -3\n");
}

// Each bad line gives one error and the script goes on, but the program still ends with 1. The
// errors are expected on standard output, as RunSkyreach drops the other stream here. Loader is
// still counted as 1 at the end because "frames many" ran no frame.
TEST(ScriptDriver, ReportsBadLinesAndGoesOn) {
    const RunResult r =
        RunSkyreach("--headless --settings :memory: --script -", "fly away\n"
                                                                 "get Nobody Splash x\n"
                                                                 "frames many\n"
                                                                 "static NoClass.field\n"
                                                                 "count Loader\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: unknown command \"fly\"\n"
                     "error: no object \"Nobody\"\n"
                     "error: frames needs a whole number, not \"many\"\n"
                     "error: no class \"NoClass\"\n"
                     "count Loader = 1\n");
}

TEST(ScriptDriver, SettingsFilePersistsBetweenRuns) {
    const auto db = std::filesystem::temp_directory_path() /
                    ("skyreach-persist-" + std::to_string(::getpid()) + ".db");
    // A file left by an earlier process with the same id must not supply the value.
    std::filesystem::remove(db);
    const std::string args = "--headless --settings " + db.string() + " --script -";
    EXPECT_EQ(RunSkyreach(args, "pref set mineHigh int 12\n").status, 0);
    // A new process that only reads: the 12 can come from nowhere but the file.
    const RunResult r = RunSkyreach(args, "pref get mineHigh\n");
    EXPECT_EQ(r.out, "mineHigh = 12\n");
    std::filesystem::remove(db);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While one game holds a settings file, a second one on it says so in one line and ends with
// success, its script unread and the file untouched; in-memory stores and other files are not
// held back. Two games on one file would each write counters and bests from what they read
// at start, so the second would undo the first's progress.
TEST(ScriptDriver, ASecondGameOnOneSettingsFileGoesAwayWithoutWriting) {
    const auto base =
        std::filesystem::temp_directory_path() / ("skyreach-single-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const auto db = base / "settings.db";
    const std::string args = "--headless --settings " + db.string() + " --script -";
    // Creates the file with a known best, so there are bytes to compare later. The test stops here
    // if that fails, since the rest depends on it.
    ASSERT_EQ(RunSkyreach(args, "pref set survivalHigh int 500\n").status, 0);
    const std::string stored = FileBytes(db);
    {
        // The test process itself plays the first game. The lock lasts to the end of this block,
        // so the last run below finds the file free.
        platform::SettingsLock first(db.string());
        ASSERT_EQ(first.state(), platform::SettingsLock::State::Held) << first.Reason();
        // Both output streams are read, so the one line expected below is all the program said; a
        // script that had run would have added a "survivalHigh =" line.
        const RunResult second =
            RunSkyreach(args, "pref set survivalHigh int 20\npref get survivalHigh\n", true);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.out, "skyreach: Skyreach is already running with the settings file \"" +
                                  db.string() + "\"\n");
        // Comparing bytes catches any write to the file, not only a changed best.
        EXPECT_EQ(FileBytes(db), stored);
        // Three stores the lock must not hold back: one in memory, a new file beside the locked
        // one, and a file in folders the test has not created.
        for (const std::string& other : {std::string(":memory:"), (base / "other.db").string(),
                                         (base / "new/folder/other.db").string()}) {
            EXPECT_EQ(RunSkyreach("--headless --settings " + other + " --script -",
                                  "pref set survivalHigh int 3\npref get survivalHigh\n")
                          .out,
                      "survivalHigh = 3\n")
                << other;
        }
    }
    // With the lock gone the file opens again, and 500 rather than 20 shows that the second game's
    // script had no effect.
    EXPECT_EQ(RunSkyreach(args, "pref get survivalHigh\n").out, "survivalHigh = 500\n");
    std::filesystem::remove_all(base);
}

#if SKYREACH_DESKTOP_CONTROLS
// The Quit control ends the program the normal way: status 0, the rest of the script unread,
// and what the player set just before is there at the next launch.
TEST(ScriptDriver, QuitFromTheConfirmationEndsTheProgramAndKeepsTheSettings) {
    const auto db = std::filesystem::temp_directory_path() /
                    ("skyreach-quit-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(db);
    const std::string args = "--headless --settings " + db.string() + " --script -";
    // Each key is held over one frame before it is let go, so the game has a frame in which to see
    // it down.
    const std::string press = "frames 1\n";
    // The music setting is changed first, then esc, left and enter lead through the confirmation
    // to Quit. The final "pref get" is there to stay unread: if the game went on, it would print a
    // line and the check for empty output would fail.
    const RunResult quit = RunSkyreach(args, "frames 2\n"
                                             "call GamePlay MYSpawnManager MusicOnOff\n"
                                             "key down esc\n" +
                                                 press +
                                                 "key up esc\n"
                                                 "frames 2\n"
                                                 "key down left\n" +
                                                 press +
                                                 "key up left\n"
                                                 "frames 2\n"
                                                 "key down enter\n" +
                                                 press +
                                                 "key up enter\n"
                                                 "frames 5\n"
                                                 "pref get MenuMusicB\n");
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(quit.out, "");
    // A second process reads the setting, so the value must have reached the file before the first
    // one ended.
    const RunResult next = RunSkyreach(args, "frames 2\npref get MenuMusicB\n");
    EXPECT_EQ(next.out, "MenuMusicB = False\n");
    std::filesystem::remove(db);
}
#endif

TEST(ScriptDriver, HelpVersionAndBadOptions) {
    const RunResult help = RunSkyreach("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: skyreach"), std::string::npos);
    const RunResult version = RunSkyreach("--version");
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(version.out.rfind("skyreach ", 0), 0u);
    // Refused options end with 2, which tells them apart from the 1 of a script with bad lines.
    EXPECT_EQ(RunSkyreach("--no-such-option").status, 2);
    EXPECT_EQ(RunSkyreach("--headless --screen 12by7").status, 2);
    EXPECT_EQ(RunSkyreach("--headless --msaa 3").status, 2);
    // The option without its value is refused, like the value 3 above.
    EXPECT_EQ(RunSkyreach("--headless --msaa").status, 2);
    // /dev/null is an empty script, so the program starts with these options, finds nothing to do
    // and ends.
    EXPECT_EQ(
        RunSkyreach("--headless --settings :memory: --msaa 8 --realtime --script /dev/null").status,
        0);
    // Sides above 32768 are refused like other bad sizes, before anything starts.
    const std::string scripted = "--headless --settings :memory: --script - ";
    // 32769 is one past the limit, tried on each side in turn; 2147483647 is the largest 32-bit
    // signed integer. Both size options must refuse all four.
    for (const char* size : {"2147483647x1", "1x2147483647", "32769x720", "1280x32769"}) {
        EXPECT_EQ(RunSkyreach(scripted + "--screen " + size).status, 2) << size;
        EXPECT_EQ(RunSkyreach(scripted + "--size " + size).status, 2) << size;
    }
    // The limit itself is allowed: 32768 passes where 32769 did not.
    EXPECT_EQ(RunSkyreach("--headless --settings :memory: --screen 32768x1 --script -").status, 0);
}

} // namespace

namespace {

// The start scene loads at start-up; the Game scene it hands over to is built once, at the
// end of the first frame, and a broken one stops the game there with one line.
TEST(ScriptDriver, BrokenAssetsStopTheGameWithOneLine) {
    const auto assets =
        std::filesystem::temp_directory_path() / ("skyreach-broken-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::create_directories(assets / "templates");
    // This scene is valid, so start-up succeeds and the failure can come only from the scene that
    // follows it.
    std::ofstream(assets / "scenes/Start.json")
        << R"({"objects": [{"name": "Loader", "components": [{"type": "Splash"}]}]})";
    // Well-formed JSON with a known component type; the fault is the field "speed", which Splash
    // does not have.
    std::ofstream(assets / "scenes/Game.json")
        << R"({"objects": [{"name": "A", "components": [{"type": "Splash", "fields": {"speed": 1}}]}]})";
    const std::string command =
        std::string(SKYREACH_BINARY) + " --headless --quiet --settings :memory: --assets " +
        assets.string() + " --script " + (assets / "run.txt").string() + " 2>&1";
    // Must be on disk before popen starts the program. It asks for five frames and then "log", but
    // the game stops at the end of the first frame, so neither leaves output.
    std::ofstream(assets / "run.txt") << "frames 5\nlog\n";
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without a pipe the reads below would work on a null stream, so the test stops here.
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 1024> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        out.append(buf.data(), n);
    }
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message gives the path from the assets folder's own name on, not from the root, so only
    // that last part is expected.
    const std::string name = assets.filename().string();
    // The line narrows down from file to object to component and field: Game.json, then A, then
    // Splash.speed, then the reason. Since error output is joined in, this also shows that nothing
    // else was printed.
    EXPECT_EQ(out, "skyreach: " + name + "/scenes/Game.json: A: Splash.speed: unknown field\n");
    std::filesystem::remove_all(assets);
}

} // namespace
