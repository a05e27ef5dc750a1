// The desktop game in a real window: it opens, draws the scene and closes cleanly. Needs a
// display (the test command runs the tests under a virtual one).

#include "app/GlDriverAhead.h"
#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/settings/SettingsLock.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A data folder of its own for one windowed run of the game, removed afterwards.
struct WindowRun {
    explicit WindowRun(const std::string& name)
        : dir(std::filesystem::temp_directory_path() /
              ("skyreach-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~WindowRun() { std::filesystem::remove_all(dir); }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // The game's exit status with `args`, quiet and on an in-memory store; `environment`
    // (assignments) goes before the program.
    int Run(const std::string& args, const std::string& environment = "") const {
        const std::string command = environment + std::string(SKYREACH_BINARY) +
                                    " --quiet --settings :memory: --data " + dir.string() + " " +
                                    args;
        return std::system(command.c_str());
    }
    // The same with `library` preloaded into the game. A sanitizer build's runtime must
    // otherwise come first among the libraries; the other sanitizer settings the test run has
    // stay as they are.
    int RunPreloaded(const std::string& args, const std::string& library,
                     const std::string& environment = "") const {
        return Run(args,
                   environment +
                       " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" LD_PRELOAD=" +
                       library + " ");
    }
    std::string Log() const {
        std::ifstream log(dir / "skyreach.log");
        return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir;
};

TEST(DesktopWindow, OpensDrawsTheSceneAndCloses) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const WindowRun run("window");
    const auto shot = run.dir / "frame.png";
    const int status = run.Run("--size 640x360 --frames 20 --screenshot " + shot.string());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    platform::Image image;
    ASSERT_TRUE(platform::LoadImageFile(shot.string(), image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 360);
    // The placeholder scene shows neon-cyan ribs on a dark tunnel: both must be on screen.
    int cyan = 0;
    int dark = 0;
    for (int y = 0; y < image.height; y += 2) {
        for (int x = 0; x < image.width; x += 2) {
            const std::uint8_t* p = image.Pixel(x, y);
            cyan += (p[0] < 60 && p[1] > 160 && p[2] > 180) ? 1 : 0;
            dark += (p[0] < 30 && p[1] < 30 && p[2] < 40) ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 200);
    EXPECT_GT(dark, 20000);
    // The first picture on screen is logged with how long each step of start-up took.
    const std::string text = run.Log();
    EXPECT_NE(text.find("start-up: first frame presented at "), std::string::npos) << text;
    EXPECT_NE(text.find("window and context"), std::string::npos) << text;
    EXPECT_NE(text.find("; preparation beside the window "), std::string::npos) << text;
    // The preparation ran on a second thread, but its lines stand where a start one step
    // after the other puts them: first in the file, before the context is named.
    EXPECT_EQ(text.rfind("skyreach ", 0), 0u) << text;
    EXPECT_LT(text.find("assets from "), text.find("display: context ")) << text;
}

// A process that may not start another thread (a limit on threads) still starts: the
// preparation runs before the window opens instead of beside it, and the log says why.
TEST(DesktopWindow, StartsWithoutASecondThreadForThePreparation) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const WindowRun run("no-thread");
    const auto shot = run.dir / "frame.png";
    const int status = run.RunPreloaded("--size 640x360 --frames 20 --screenshot " + shot.string(),
                                        SKYREACH_NO_FIRST_THREAD);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(shot));
    const std::string text = run.Log();
    EXPECT_NE(text.find("start-up: no second thread ("), std::string::npos) << text;
    EXPECT_NE(text.find("start-up: first frame presented at "), std::string::npos) << text;
    EXPECT_NE(text.find("; preparation before the window, within window and context "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("beside the window"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("skyreach ", 0), 0u) << text;
}

// SDL starts before the game's first thread (a thread, even one that has ended, makes every
// character stdio reads take a lock) and without Xlib's compose table, which the game never
// uses: the table is Xlib's slowest read at SDL's start. A table the player chose is kept,
// and the window (and whatever the game starts later) sees the environment as it was.
TEST(DesktopWindow, StartsSdlAloneAndWithoutTheComposeTable) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    struct Case {
        const char* environment;
        const char* seen;
    };
    const Case cases[] = {
        {"", "init threads=1 compose=/dev/null\nwindow compose=-\n"},
        {"XCOMPOSEFILE=/tmp/player-compose",
         "init threads=1 compose=/tmp/player-compose\nwindow compose=/tmp/player-compose\n"},
    };
    for (const Case& c : cases) {
        const WindowRun run("sdl-start");
        const auto probe = run.dir / "probe.txt";
        const int status = run.RunPreloaded("--size 320x180 --frames 3", SKYREACH_SDL_START_PROBE,
                                            std::string(c.environment) +
                                                " SKYREACH_SDL_START_PROBE=" + probe.string());
        ASSERT_TRUE(WIFEXITED(status)) << c.environment;
        ASSERT_EQ(WEXITSTATUS(status), 0) << c.environment;
        std::ifstream file(probe);
        const std::string text{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        EXPECT_EQ(text, c.seen) << c.environment;
    }
}

// The GL driver loads beside the window's opening, and it is the very driver the window then
// uses (the game checks once the first frame is on screen and says so when it is not). A GL
// library the player named is left to the window to load.
TEST(DesktopWindow, LoadsTheWindowsGlDriverBesideItsOpening) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    struct Case {
        const char* environment;
        bool ahead;
    };
    const Case cases[] = {
        {"", true},
        {"SDL_VIDEO_GL_DRIVER=libGL.so.1 ", false},
    };
    for (const Case& c : cases) {
        const WindowRun run("driver-ahead");
        const int status = run.Run("--size 320x180 --frames 6", c.environment);
        ASSERT_TRUE(WIFEXITED(status)) << c.environment;
        ASSERT_EQ(WEXITSTATUS(status), 0) << c.environment;
        const std::string text = run.Log();
        EXPECT_NE(text.find("start-up: first frame presented at "), std::string::npos) << text;
        // Where another vendor's GL driver is loaded (NVIDIA's), nothing is loaded ahead.
        const bool ahead = c.ahead && !OtherGlVendorDriverLoaded();
        EXPECT_EQ(text.find(", GL driver loaded ahead ") != std::string::npos, ahead) << text;
        EXPECT_EQ(text.find("loaded ahead of the window"), std::string::npos) << text;
    }
}

// --gles opens the phone's context, OpenGL ES 3.0 or newer, draws the same scene on it and
// says in the log which context it got.
TEST(DesktopWindow, GlesOpensAnEsContextAndNamesItInTheLog) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const WindowRun run("gles");
    const auto shot = run.dir / "frame.png";
    const int status = run.Run("--gles --size 320x180 --frames 6 --screenshot " + shot.string());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    platform::Image image;
    ASSERT_TRUE(platform::LoadImageFile(shot.string(), image));
    EXPECT_EQ(image.width, 320);
    const std::string text = run.Log();
    EXPECT_NE(text.find("display: context OpenGL ES 3."), std::string::npos) << text;
    EXPECT_EQ(text.find("does not compile"), std::string::npos) << text;
    EXPECT_EQ(text.find("does not link"), std::string::npos) << text;
}

// Smooth edges start after the first frame on screen (the start scene's frame before it is
// never shown), so that this one waits for no multisampled picture: with 4 samples the first
// menu frame is the very picture drawn without them, the next one is not.
TEST(DesktopWindow, TheFirstFrameShownHasNoSmoothEdgesTheNextHas) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const WindowRun run("first-smooth");
    const auto shots = [&run](int samples) {
        const std::string name = std::to_string(samples);
        const auto script = run.dir / ("frames-" + name + ".txt");
        std::ofstream(script) << "frames 1\nscreenshot "
                              << (run.dir / ("first-" + name + ".png")).string()
                              << "\nframes 1\nscreenshot "
                              << (run.dir / ("second-" + name + ".png")).string() << "\n";
        const int status =
            run.Run("--seed 7 --size 640x360 --msaa " + name + " --script " + script.string());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::array<platform::Image, 2> images;
        EXPECT_TRUE(
            platform::LoadImageFile((run.dir / ("first-" + name + ".png")).string(), images[0]));
        EXPECT_TRUE(
            platform::LoadImageFile((run.dir / ("second-" + name + ".png")).string(), images[1]));
        return images;
    };
    const auto plain = shots(0);
    const auto smooth = shots(4);
    const auto differing = [](const platform::Image& a, const platform::Image& b) {
        int pixels = 0;
        for (std::size_t i = 0; i + 3 < a.rgba.size() && a.rgba.size() == b.rgba.size(); i += 4) {
            pixels += std::equal(&a.rgba[i], &a.rgba[i + 3], &b.rgba[i]) ? 0 : 1;
        }
        return pixels;
    };
    ASSERT_FALSE(plain[0].rgba.empty());
    ASSERT_EQ(plain[0].rgba.size(), smooth[0].rgba.size());
    EXPECT_EQ(differing(plain[0], smooth[0]), 0) << "the first frame shown is drawn plain";
    EXPECT_GT(differing(plain[1], smooth[1]), 500) << "the next one has smooth edges";
}

// A scripted windowed run stops on SIGTERM or SIGINT as the free game does: no further frame
// or script line, settings kept, exit 0, at once rather than after the script's frames.
class ScriptedWindowSignal : public ::testing::TestWithParam<int> {};

TEST_P(ScriptedWindowSignal, QuitsWithinAFewFrames) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("skyreach-signal-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
    std::filesystem::create_directories(dir);
    const std::string settings = (dir / "settings.db").string();
    const std::string script = (dir / "script.txt").string();
    std::ofstream(script) << "pref set survivalHigh int 77\n"
                             "pref get survivalHigh\n"
                             "frames 100000\n"
                             "pref get survivalHigh\n";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        execl(SKYREACH_BINARY, SKYREACH_BINARY, "--quiet", "--size", "320x180", "--settings",
              settings.c_str(), "--data", dir.c_str(), "--script", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    FILE* out = fdopen(pipeEnds[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr) << "the game printed nothing";
    EXPECT_STREQ(line, "survivalHigh = 77\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well into the frames
    kill(child, GetParam());

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "still running 5 s after the signal";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string rest;
    while (std::fgets(line, sizeof line, out) != nullptr) {
        rest += line;
    }
    std::fclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rest, "") << "no script line runs after the signal";
    platform::Log::SetEchoToStderr(false);
    EXPECT_EQ(platform::SqliteSettings::Open(settings)->GetInt("survivalHigh"), 77);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, ScriptedWindowSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return std::string(signal.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

} // namespace

namespace {

// Pixel tests open many scripted windows side by side on one display; each new window takes
// the focus from the others. A scripted run's player is its script ("focus lost" says when
// it switches away), so the window's own focus changes must not pause the run it flies.
TEST(DesktopWindow, ScriptedRunFliesOnWhenAnotherWindowTakesTheFocus) {
    if (std::getenv("DISPLAY") == nullptr) {
        FAIL() << "no display"
               << "; tools/test.sh runs these under a virtual display";
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("skyreach-focus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // Six seconds of real-time flight, with the other window opening two seconds in.
        std::ofstream flying(dir / "flying.txt");
        flying << "frames 3\ncall GamePlay MYSpawnManager PlayClick\nframes 2\n"
                  "call GamePlay MYSpawnManager SurvivalMode\nframes 360\n"
                  "static MYSpawnManager.currMenuMode\ntimescale\n";
        std::ofstream other(dir / "other.txt");
        other << "frames 30\n";
    }
    const std::string game =
        std::string(SKYREACH_BINARY) + " --quiet --settings :memory: --size 320x180 --script ";
    const std::string command = "(" + game + (dir / "flying.txt").string() +
                                " --realtime --autoplay > " + (dir / "flying.out").string() +
                                " 2>/dev/null & sleep 2; " + game + (dir / "other.txt").string() +
                                " > /dev/null 2>&1; wait)";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream out(dir / "flying.out");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("MYSpawnManager.currMenuMode = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("timescale = 1"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

// A windowed game on a settings file another game holds goes away before its window opens:
// status 0, the one line, and nothing written in the data folder (no log, no store). A
// scripted run has nobody to answer a dialog, so it shows none.
TEST(DesktopWindow, ASecondGameOnTheSameSettingsGoesAwayBeforeItsWindow) {
    const WindowRun run("second");
    const auto db = run.dir / "settings.db";
    platform::SettingsLock first(db.string());
    ASSERT_EQ(first.state(), platform::SettingsLock::State::Held) << first.Reason();
    const auto script = run.dir / "script.txt";
    std::ofstream(script) << "frames 30\npref set survivalHigh int 20\n";
    const auto out = run.dir / "out.txt";
    const std::string command = std::string(SKYREACH_BINARY) + " --quiet --size 320x180 --data " +
                                run.dir.string() + " --script " + script.string() + " > " +
                                out.string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream said(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), {}),
              "skyreach: Skyreach is already running with the settings file \"" + db.string() +
                  "\"\n");
    EXPECT_FALSE(std::filesystem::exists(db));
    EXPECT_FALSE(std::filesystem::exists(run.dir / "skyreach.log"));
}

// Start-up failing once the window and its renderers exist (here, no start scene) ends the
// windowed game with its one line and status 1: the renderers go while their GL context is
// still there, instead of the program aborting in their teardown.
TEST(DesktopWindow, AStartThatFailsAfterTheWindowEndsWithItsLine) {
    const WindowRun run("no-scene");
    std::filesystem::create_directories(run.dir / "assets" / "templates");
    const auto out = run.dir / "out.txt";
    const int status = run.Run("--size 320x180 --frames 2 --assets " +
                               (run.dir / "assets").string() + " > " + out.string() + " 2>&1");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream said(out);
    const std::string text(std::istreambuf_iterator<char>(said), {});
    EXPECT_NE(text.find("scenes/Start.json: no such scene"), std::string::npos) << text;
    EXPECT_EQ(text.find("Assertion"), std::string::npos) << text;
}

} // namespace
