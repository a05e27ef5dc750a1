// What the player sees, in screenshots of the windowed game under the virtual display: the
// first frames after a crash (the flash, the continue card fading in), the same crash with
// "Reduced motion" on (no flash), and the framing of the flight (the far centre of the tunnel
// in sight above the ship). The crash frame of the seeded run is found first with the same
// script headless, so the checks follow the tunnel's content if it changes.

#include "app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "session/MYSpawnManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSeed = 5;
constexpr int kMaxFramesToCrash = 40 * 60;
// Screenshots after the crash frame: the flash is over after 9, the card in after 15.
constexpr int kFramesAfter = 20;

struct Rgb {
    double r = 0, g = 0, b = 0;
    double Brightness() const { return r + g + b; }
    double DistanceTo(const Rgb& o) const {
        return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
    }
};

// The mean colour of a square patch (x, y from the top-left).
Rgb Mean(const platform::Image& image, int x0, int y0, int size) {
    Rgb sum;
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
        }
    }
    const double n = static_cast<double>(size) * size;
    return {sum.r / n, sum.g / n, sum.b / n};
}

class FlightFeelPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            FAIL() << "no display; tools/test.sh runs these under a virtual display";
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-feel-pixels-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the game on `script` (headless or in a window) and returns what it printed.
    std::string RunGame(const std::string& script, bool headless) {
        const std::filesystem::path file = dir_ / (headless ? "probe.txt" : "shots.txt");
        std::ofstream(file) << script;
        const std::string command = std::string(SKYREACH_BINARY) + (headless ? " --headless" : "") +
                                    " --quiet --settings :memory: --data " + dir_.string() +
                                    " --scene Game --size 1280x720 --screen 1280x720 --seed " +
                                    std::to_string(kSeed) + " --script " + file.string() +
                                    " 2>/dev/null";
        std::string out;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return out;
        }
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            out += buffer.data();
        }
        ::pclose(pipe);
        return out;
    }

    static std::string RunStart(bool reducedMotion) {
        std::string s = reducedMotion ? "pref set reducedMotion int 1\n" : "";
        return s + "frames 2\ncall GamePlay MYSpawnManager PlayClick\n"
                   "call GamePlay MYSpawnManager SurvivalMode\n";
    }

    // The frame of the run (counted from the run start) in which the first crash is counted.
    int CrashFrame() {
        std::string script = RunStart(false);
        for (int i = 0; i < kMaxFramesToCrash; ++i) {
            script += "frames 1\nget Player MYPlayerScript IsCollisionOneTime\n";
        }
        std::istringstream lines(RunGame(script, true));
        std::string line;
        int frame = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("Player.MYPlayerScript.IsCollisionOneTime", 0) != 0) {
                continue;
            }
            ++frame;
            if (line.find("false") != std::string::npos) {
                return frame;
            }
        }
        return -1;
    }

    // Screenshots around the crash: from a few frames before the headless run's crash frame
    // on, each frame also asking whether the crash has been counted, so the names below are
    // set by the windowed run itself: "before" is the frame before the crash, "0" the crash
    // frame, "1" ... the frames after it.
    bool ShootCrash(int predictedFrame, bool reducedMotion) {
        constexpr int kLead = 6;
        const int first = std::max(1, predictedFrame - kLead);
        std::string script = RunStart(reducedMotion);
        if (first > 1) {
            script += "frames " + std::to_string(first - 1) + "\n";
        }
        const int shots = kLead * 2 + kFramesAfter;
        for (int i = 0; i < shots; ++i) {
            script += "frames 1\nget Player MYPlayerScript IsCollisionOneTime\nscreenshot " +
                      Shot("raw" + std::to_string(i)) + "\n";
        }
        std::istringstream lines(RunGame(script, false));
        std::string line;
        int index = 0;
        int crash = -1;
        while (std::getline(lines, line)) {
            if (line.rfind("Player.MYPlayerScript.IsCollisionOneTime", 0) != 0) {
                continue;
            }
            if (crash < 0 && line.find("false") != std::string::npos) {
                crash = index;
            }
            ++index;
        }
        if (crash < 1 || crash + kFramesAfter >= shots) {
            return false;
        }
        std::filesystem::rename(Shot("raw" + std::to_string(crash - 1)), Shot("before"));
        for (int i = 0; i <= kFramesAfter; ++i) {
            std::filesystem::rename(Shot("raw" + std::to_string(crash + i)),
                                    Shot(std::to_string(i)));
        }
        return Load("before").IsValid() && Load(std::to_string(kFramesAfter)).IsValid();
    }

    std::string Shot(const std::string& name) const { return (dir_ / (name + ".png")).string(); }
    platform::Image Load(const std::string& name) const {
        platform::Image image;
        if (!platform::LoadImageFile(Shot(name), image) || image.width != kWidth ||
            image.height != kHeight) {
            return {};
        }
        return image;
    }

    std::filesystem::path dir_;
};

// A patch of the dark tunnel in the top-left corner, clear of the score, the controls, the
// card and the obstacles ahead.
Rgb Wall(const platform::Image& image) {
    return Mean(image, 20, 30, 40);
}

// The middle of the card's title, "Continue?" in white (the card is a 940 x 184 unit band of
// the 1024 x 768 reference, scaled by height, 180 units under the top; the title sits 42
// units left of and 42 above its centre).
Rgb CardTitle(const platform::Image& image) {
    return Mean(image, 592, 208, 16);
}

TEST_F(FlightFeelPixelTest, CrashFlashesAndTheCardFadesIn) {
    const int crash = CrashFrame();
    ASSERT_GT(crash, 1) << "the seeded run never crashed";
    ASSERT_TRUE(ShootCrash(crash, false));
    const Rgb before = Wall(Load("before"));
    const Rgb flash = Wall(Load("0"));
    // White-orange over the whole screen, at once.
    EXPECT_GT(flash.Brightness(), before.Brightness() + 250.0);
    EXPECT_GT(flash.r, flash.b + 20.0) << "a warm flash";
    // Gone after its 0.15 s (9 frames): the corner shows the tunnel again, under the offer's
    // veil (whose blue-black lifts the darkest pixels a little).
    EXPECT_LT(Wall(Load("10")).Brightness(), before.Brightness() + 20.0);
    // The card is not there on the crash frame (only the flash is), and whole after 0.25 s.
    const Rgb card = CardTitle(Load(std::to_string(kFramesAfter)));
    EXPECT_GT(CardTitle(Load("0")).DistanceTo(card), 60.0);
    EXPECT_LT(CardTitle(Load("16")).DistanceTo(card), 6.0);
}

TEST_F(FlightFeelPixelTest, ReducedMotionCrashHasNoFlash) {
    const int crash = CrashFrame();
    ASSERT_GT(crash, 1) << "the seeded run never crashed";
    ASSERT_TRUE(ShootCrash(crash, true));
    const double before = Wall(Load("before")).Brightness();
    const double veiled = Wall(Load("0")).Brightness();
    // The veil comes down at once and nothing brightens the screen after it.
    EXPECT_LE(veiled, before + 20.0);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_NEAR(Wall(Load(std::to_string(i))).Brightness(), veiled, 3.0) << "frame " << i;
    }
    // The card still fades in, over a still view: its title brightens step by step until it
    // is whole after 0.25 s.
    double last = -1.0;
    for (int i : {0, 2, 4, 6}) {
        const double b = CardTitle(Load(std::to_string(i))).Brightness();
        EXPECT_GT(b, last + 3.0) << "frame " << i;
        last = b;
    }
    const Rgb card = CardTitle(Load(std::to_string(kFramesAfter)));
    EXPECT_GT(CardTitle(Load("0")).DistanceTo(card), 100.0);
    EXPECT_LT(CardTitle(Load("16")).DistanceTo(card), 6.0);
}

// During the countdown the ship stands at the tunnel's axis; the view, raised and looking a
// little down, shows the far centre of the tunnel clear above it.
TEST_F(FlightFeelPixelTest, FarCentreOfTheTunnelShowsAboveTheShip) {
    constexpr int kFrames = 90;
    RunGame(RunStart(false) + "frames " + std::to_string(kFrames) + "\nscreenshot " +
                Shot("framing") + "\n",
            false);
    const platform::Image image = Load("framing");
    ASSERT_TRUE(image.IsValid());

    // Where the ship and the far centre land, through the scene's own camera rig.
    RuntimeOptions options = HeadlessGameOptions(kSeed);
    options.assets = SKYREACH_ASSETS_DIR;
    options.dataFolder = (dir_ / "headless").string();
    Runtime runtime(options);
    std::string error;
    ASSERT_TRUE(runtime.Start(error)) << error;
    runtime.RunFrames(2);
    runtime.World().Find("GamePlay")->GetComponent<MYSpawnManager>()->SurvivalMode();
    runtime.RunFrames(kFrames);
    const platform::Camera* eye = platform::Camera::main();
    ASSERT_NE(eye, nullptr);
    const glm::vec3 shipAt = runtime.World().Find("Player")->transform().Position();
    const glm::vec3 ship = eye->WorldToScreenPoint(shipAt);
    const glm::vec3 far = eye->WorldToScreenPoint(shipAt + glm::vec3(0.0f, 0.0f, 150.0f));
    const int shipX = static_cast<int>(std::lround(ship.x));
    const int shipY = kHeight - 1 - static_cast<int>(std::lround(ship.y));
    const int farX = static_cast<int>(std::lround(far.x));
    const int farY = kHeight - 1 - static_cast<int>(std::lround(far.y));
    ASSERT_NEAR(farX, kWidth / 2, 2);
    EXPECT_LT(farY, shipY - 60) << "the far centre is well above the ship";
    EXPECT_LT(farY, kHeight / 2) << "and above the middle of the screen";

    // The ship (white and cyan) is drawn where it stands; at the far centre the tunnel and
    // what lies ahead in it show, fogged, not the ship.
    const Rgb shipPatch = Mean(image, shipX - 3, shipY - 3, 7);
    const Rgb farPatch = Mean(image, farX - 3, farY - 3, 7);
    EXPECT_GT(shipPatch.Brightness(), 400.0) << "ship at " << shipX << ", " << shipY;
    EXPECT_LT(farPatch.Brightness(), shipPatch.Brightness() - 200.0)
        << "far centre at " << farX << ", " << farY;
    EXPECT_GT(farPatch.DistanceTo(shipPatch), 250.0);
}

} // namespace
