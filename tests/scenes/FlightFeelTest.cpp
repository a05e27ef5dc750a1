// How flying the real game scene feels, headless at 60 frames a second over 50 physics steps:
// the interpolated ship moves on in every frame by the same amount, the camera with it;
// without interpolation the old judder (one frame in six repeats the one before) is back; a
// teleport from the driver is not smeared; a seeded run computes the same speed, score and
// contacts either way. A crash flashes, shakes the rendered view (never the follow camera's
// own place) and fades the continue card in; the view widens and the streaks grow with
// speed; "Reduced motion" keeps the view still and dark.

#include "app/Runtime.h"
#include "app/ScriptDriver.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "platform/ui/FadeIn.h"
#include "platform/ui/UiImage.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "session/ReducedMotion.h"
#include "ship/CameraRig.h"
#include "ship/MYMyCamera.h"
#include "ship/MYPlayerScript.h"
#include "ship/SpeedStreaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using platform::RigidbodyInterpolation;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMaxCountdownFrames = 7 * 60;
constexpr int kTwoSeconds = 120;
constexpr float kSteadySpeed = 1500.0f;

class FlightFeelTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-flight-feel-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        runtime_.reset();
        std::filesystem::remove_all(dir_);
    }

    // A fresh game with the ship's body set to `interpolation`, flying a Survival run from
    // the end of its countdown.
    void StartRun(RigidbodyInterpolation interpolation, uint64_t seed = 7,
                  bool reducedMotion = false) {
        RuntimeOptions options = HeadlessGameOptions(seed);
        options.assets = SKYREACH_ASSETS_DIR;
        options.dataFolder = (dir_ / "data").string();
        runtime_ = std::make_unique<Runtime>(options);
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        if (reducedMotion) {
            platform::Settings::Current().SetInt(ReducedMotion::kKey, 1);
        }
        runtime_->RunFrames(2);
        ASSERT_EQ(ReducedMotion::on, reducedMotion);
        controller_ = runtime_->World().Find("GamePlay")->GetComponent<MYSpawnManager>();
        ship_ = runtime_->World().FindAny("Player");
        ASSERT_NE(ship_, nullptr);
        script_ = ship_->GetComponent<MYPlayerScript>();
        body_ = ship_->GetComponent<platform::Rigidbody>();
        ASSERT_NE(body_, nullptr);
        ASSERT_EQ(body_->interpolation, RigidbodyInterpolation::Interpolate)
            << "the scene's ship is interpolated";
        body_->interpolation = interpolation;
        camera_ = runtime_->World().Find("Main Camera");
        ASSERT_NE(camera_, nullptr);
        view_ = runtime_->World().Find("View");
        ASSERT_NE(view_, nullptr);
        rig_ = view_->GetComponent<CameraRig>();
        lens_ = view_->GetComponent<platform::Camera>();
        flash_ = runtime_->World().Find("CrashFlash")->GetComponent<platform::UiImage>();
        streaks_ = runtime_->World().Find("SpeedStreaks")->GetComponent<SpeedStreaks>();
        ASSERT_NE(rig_, nullptr);
        ASSERT_NE(lens_, nullptr);
        ASSERT_NE(flash_, nullptr);
        ASSERT_NE(streaks_, nullptr);
        controller_->SurvivalMode();
        MyCountDown* countdown = ship_->GetComponent<MyCountDown>();
        for (int i = 0; i < kMaxCountdownFrames && countdown->countDown; ++i) {
            runtime_->Frame(kFrame);
        }
        ASSERT_FALSE(countdown->countDown);
    }

    // Two seconds at a held speed, collider off so nothing ends the flight: the ship's and
    // the camera's z after every frame.
    void SteadyFlight(std::vector<float>& shipZ, std::vector<float>& cameraZ) {
        ship_->GetComponent<platform::Collider>()->SetEnabled(false);
        for (int i = 0; i < kTwoSeconds; ++i) {
            script_->speed = kSteadySpeed;
            runtime_->Frame(kFrame);
            shipZ.push_back(ship_->transform().Position().z);
            cameraZ.push_back(camera_->transform().Position().z);
        }
    }

    static std::vector<float> Advances(const std::vector<float>& z) {
        std::vector<float> d;
        for (size_t i = 1; i < z.size(); ++i) {
            d.push_back(z[i] - z[i - 1]);
        }
        return d;
    }

    std::filesystem::path dir_;
    std::unique_ptr<Runtime> runtime_;
    MYSpawnManager* controller_ = nullptr;
    platform::GameObject* ship_ = nullptr;
    MYPlayerScript* script_ = nullptr;
    platform::Rigidbody* body_ = nullptr;
    platform::GameObject* camera_ = nullptr;
    platform::GameObject* view_ = nullptr;
    CameraRig* rig_ = nullptr;
    platform::Camera* lens_ = nullptr;
    platform::UiImage* flash_ = nullptr;
    SpeedStreaks* streaks_ = nullptr;

    // Flies on (no finger down) until the first crash has been counted; false if none came.
    bool FlyToFirstCrash() {
        for (int i = 0; i < 60 * 60; ++i) {
            runtime_->Frame(kFrame);
            if (!script_->IsCollisionOneTime) {
                return true;
            }
        }
        return false;
    }

    // What the frames after a crash showed.
    struct AfterCrash {
        int flashFrames = 0;
        float firstFlashAlpha = 0.0f;
        int shakenFrames = 0;
        int lastShakenFrame = -1;
        std::vector<float> cardAlpha;
        std::vector<float> cardScale;
        bool followRuleKept = true;
    };

    // The crash frame and the `frames` after it.
    AfterCrash WatchAfterCrash(int frames) {
        AfterCrash seen;
        platform::GameObject* card = runtime_->World().Find("OfferCard");
        auto* cardImage = card != nullptr ? card->GetComponent<platform::UiImage>() : nullptr;
        for (int i = 0; i <= frames; ++i) {
            if (i > 0) {
                runtime_->Frame(kFrame);
            }
            if (flash_->Enabled()) {
                if (seen.flashFrames++ == 0) {
                    seen.firstFlashAlpha = flash_->alpha;
                }
            }
            const glm::vec3 rest{0.0f, rig_->height, 0.0f};
            if (glm::distance(view_->transform().LocalPosition(), rest) > 1e-3f) {
                ++seen.shakenFrames;
                seen.lastShakenFrame = i;
            }
            // The follow camera's own place keeps its rule; only the view it renders shakes.
            const glm::vec3 s = ship_->transform().Position();
            const glm::vec3 c = camera_->transform().Position();
            if (c != glm::vec3(s.x / MYMyCamera::kSideDivisor, s.y / MYMyCamera::kHeightDivisor,
                               s.z - MYMyCamera::kBehind)) {
                seen.followRuleKept = false;
            }
            if (cardImage != nullptr) {
                seen.cardAlpha.push_back(cardImage->alpha);
                seen.cardScale.push_back(card->transform().LocalScale().x);
            }
        }
        return seen;
    }
};

TEST_F(FlightFeelTest, InterpolatedShipAndCameraAdvanceEveryFrameByTheSameStep) {
    StartRun(RigidbodyInterpolation::Interpolate);
    std::vector<float> shipZ, cameraZ;
    SteadyFlight(shipZ, cameraZ);
    // The first frame still carries the speed the run had before it was held.
    for (const std::vector<float>* z : {&shipZ, &cameraZ}) {
        const std::vector<float> d = Advances(*z);
        ASSERT_GT(d.size(), 3u);
        const auto [smallest, largest] = std::minmax_element(d.begin() + 2, d.end());
        EXPECT_GT(*smallest, 0.0f) << "a frame repeats the pose before it";
        EXPECT_LE(*largest, *smallest * 1.05f) << "smallest " << *smallest;
    }
}

TEST_F(FlightFeelTest, WithoutInterpolationOneFrameInSixRepeats) {
    StartRun(RigidbodyInterpolation::None);
    std::vector<float> shipZ, cameraZ;
    SteadyFlight(shipZ, cameraZ);
    const std::vector<float> d = Advances(shipZ);
    int repeats = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] == 0.0f) {
            ++repeats;
            EXPECT_NE(d[(i + 1) % d.size()], 0.0f);
            if (i + 6 < d.size()) {
                EXPECT_EQ(d[i + 6], 0.0f) << "frame " << i + 6;
            }
        }
    }
    EXPECT_GE(repeats, 19);
    EXPECT_LE(repeats, 20);
}

// The driver's setpos moves the ship between frames: from the next frame on it is there,
// with no frame half-way.
TEST_F(FlightFeelTest, SetposFromTheDriverIsNotSmeared) {
    StartRun(RigidbodyInterpolation::Interpolate);
    ship_->GetComponent<platform::Collider>()->SetEnabled(false);
    for (int i = 0; i < 30; ++i) {
        runtime_->Frame(kFrame);
    }
    const glm::vec3 before = ship_->transform().Position();
    ASSERT_LT(std::abs(before.x), 0.5f);
    std::ostringstream out;
    ScriptDriver driver(*runtime_, out);
    ASSERT_TRUE(driver.RunLine("setpos Player 5 -4 " + std::to_string(before.z))) << out.str();
    for (int i = 0; i < 2; ++i) {
        runtime_->Frame(kFrame);
        const glm::vec3 p = ship_->transform().Position();
        const glm::vec3 physics = body_->PhysicsPosition();
        // With no finger down the ship drifts back toward the axis by 5 dt a step, and the
        // frame shows it between the last two steps; a blend with the old place would show
        // it nearer the middle than the physics has it.
        EXPECT_GE(p.x, physics.x - 1e-4f) << "frame " << i;
        EXPECT_LE(p.x, 5.0f) << "frame " << i;
        EXPECT_LE(p.y, physics.y + 1e-4f) << "frame " << i;
        EXPECT_GE(p.y, -4.0f) << "frame " << i;
        EXPECT_GE(p.z, before.z) << "frame " << i;
    }
}

// A ship put as far on as a float goes: the frames still end, and every streak is placed
// ahead of the view in one step instead of counting its way there. A position that is not a
// number at all is refused by the driver, as a float field is.
TEST_F(FlightFeelTest, FarPositionsDoNotHangTheStreaksAndInfinityIsRefused) {
    StartRun(RigidbodyInterpolation::Interpolate);
    ship_->GetComponent<platform::Collider>()->SetEnabled(false);
    std::ostringstream out;
    ScriptDriver driver(*runtime_, out);
    for (const char* z : {"1e12", "1e38", "-1e30"}) {
        ASSERT_TRUE(driver.RunLine(std::string("setpos Player 0 0 ") + z)) << out.str();
        for (int i = 0; i < 6; ++i) {
            script_->speed = kSteadySpeed;
            runtime_->Frame(kFrame);
        }
        const float eyeZ = lens_->transform().Position().z;
        for (platform::Transform* t : streaks_->transform().Children()) {
            const float sz = t->Position().z;
            ASSERT_TRUE(std::isfinite(sz)) << "z " << z;
            // Within a spread, give or take what a float can tell apart out there.
            const float slack = std::max(1.0f, std::abs(eyeZ) * 1e-6f);
            EXPECT_GE(sz, eyeZ - 0.5f * streaks_->Length() - slack) << "z " << z;
            EXPECT_LE(sz, eyeZ + streaks_->depth + slack) << "z " << z;
        }
    }
    for (const char* bad : {"setpos Player 0 0 inf", "setpos Player nan 0 0",
                            "setpos Player 0 -inf 0", "setpos Player 0 0 1e39"}) {
        const glm::vec3 before = ship_->transform().Position();
        out.str("");
        EXPECT_FALSE(driver.RunLine(bad)) << bad;
        EXPECT_NE(out.str().find("expected three numbers"), std::string::npos) << out.str();
        EXPECT_EQ(ship_->transform().Position(), before) << bad;
    }
}

// What the fixed steps compute after each frame of a seeded run through its first crash, the
// continue offer running out and the game over.
struct StepState {
    float speed;
    int32_t score;
    glm::vec3 physicsPosition;
    bool armed;
    bool rewarded;
    bool gameOver;
    bool operator==(const StepState& o) const {
        return std::tie(speed, score, armed, rewarded, gameOver) ==
                   std::tie(o.speed, o.score, o.armed, o.rewarded, o.gameOver) &&
               physicsPosition == o.physicsPosition;
    }
};

std::ostream& operator<<(std::ostream& os, const StepState& s) {
    return os << "speed " << s.speed << " score " << s.score << " at " << s.physicsPosition.x
              << ", " << s.physicsPosition.y << ", " << s.physicsPosition.z << " armed " << s.armed
              << " rewarded " << s.rewarded << " over " << s.gameOver;
}

TEST_F(FlightFeelTest, SeededRunComputesTheSameWithAndWithoutInterpolation) {
    std::vector<StepState> runs[2];
    for (int pass = 0; pass < 2; ++pass) {
        StartRun(pass == 0 ? RigidbodyInterpolation::Interpolate : RigidbodyInterpolation::None,
                 11);
        // Long enough for the ship (no finger down: it flies along the axis) to crash, for
        // the offer's ten seconds to run out and for the game over after it.
        for (int i = 0; i < 60 * 60 && !controller_->gameOver; ++i) {
            runtime_->Frame(kFrame);
            runs[pass].push_back({script_->speed, MYSpawnManager::currScoreInt,
                                  body_->PhysicsPosition(), script_->IsCollisionOneTime,
                                  script_->IsRewarded, controller_->gameOver});
        }
        ASSERT_TRUE(controller_->gameOver) << "the seeded run never crashed";
        runtime_.reset();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        ASSERT_EQ(runs[0][i], runs[1][i]) << "frame " << i;
    }
}

// The first crash of a run: a flash of about 0.15 s from the crash frame on, a shake of the
// rendered view that dies away within its 0.35 s while the follow camera keeps its rule, and
// the continue card fading and scaling in over 0.25 s.
TEST_F(FlightFeelTest, CrashFlashesShakesTheViewAndFadesTheCardIn) {
    StartRun(RigidbodyInterpolation::Interpolate, 11);
    ASSERT_TRUE(FlyToFirstCrash());
    const AfterCrash seen = WatchAfterCrash(40);
    EXPECT_GT(seen.firstFlashAlpha, 0.6f);
    EXPECT_GE(seen.flashFrames, 8);
    EXPECT_LE(seen.flashFrames, 10);
    EXPECT_FALSE(flash_->Enabled());
    EXPECT_GE(seen.shakenFrames, 15);
    EXPECT_LE(seen.lastShakenFrame, 22) << "the shake goes on";
    EXPECT_TRUE(seen.followRuleKept);
    ASSERT_EQ(seen.cardAlpha.size(), 41u);
    EXPECT_LT(seen.cardAlpha[0], 0.05f);
    EXPECT_NEAR(seen.cardScale[0], 0.92f, 1e-4f);
    for (size_t i = 1; i < 15; ++i) {
        EXPECT_GT(seen.cardAlpha[i], seen.cardAlpha[i - 1]) << "frame " << i;
        EXPECT_GT(seen.cardScale[i], seen.cardScale[i - 1]) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(seen.cardAlpha[16], 0.97f) << "back to the card's own alpha";
    EXPECT_FLOAT_EQ(seen.cardScale[16], 1.0f);
}

// With "Reduced motion" on the same crash neither flashes nor shakes, the view keeps its rest
// pose and field of view, and no streak is drawn; the card still fades in.
TEST_F(FlightFeelTest, ReducedMotionCrashesWithoutFlashOrShake) {
    StartRun(RigidbodyInterpolation::Interpolate, 11, true);
    bool streaksSeen = false;
    for (int i = 0; i < 60 * 60 && script_->IsCollisionOneTime; ++i) {
        runtime_->Frame(kFrame);
        streaksSeen = streaksSeen || streaks_->Shown();
        EXPECT_EQ(lens_->fieldOfView, rig_->fieldOfView);
    }
    ASSERT_FALSE(script_->IsCollisionOneTime) << "the seeded run never crashed";
    EXPECT_FALSE(streaksSeen);
    const AfterCrash seen = WatchAfterCrash(40);
    EXPECT_EQ(seen.flashFrames, 0);
    EXPECT_EQ(seen.shakenFrames, 0);
    EXPECT_TRUE(seen.followRuleKept);
    EXPECT_LT(seen.cardAlpha[0], 0.05f);
    EXPECT_FLOAT_EQ(seen.cardAlpha[16], 0.97f);
}

// The view widens and the streaks grow longer as the ship goes faster: from the run's start
// speed (plain 60 degrees, short dashes) to the top speed (6 degrees more, long lines).
TEST_F(FlightFeelTest, ViewWidensAndStreaksGrowWithSpeed) {
    StartRun(RigidbodyInterpolation::Interpolate);
    ship_->GetComponent<platform::Collider>()->SetEnabled(false);
    float lastView = 0.0f;
    float lastLength = 0.0f;
    for (float speed : {300.0f, 1500.0f, 3000.0f, 4500.0f, 6000.0f}) {
        script_->speed = speed;
        runtime_->Frame(kFrame);
        script_->speed = speed;
        runtime_->Frame(kFrame);
        ASSERT_TRUE(streaks_->Shown()) << "speed " << speed;
        EXPECT_GT(lens_->fieldOfView, lastView) << "speed " << speed;
        EXPECT_GT(streaks_->Length(), lastLength) << "speed " << speed;
        lastView = lens_->fieldOfView;
        lastLength = streaks_->Length();
    }
    EXPECT_NEAR(rig_->FieldOfViewFor(MYPlayerScript::kRunStartSpeed), 60.0f, 1e-4f);
    EXPECT_NEAR(lastView, 66.0f, 0.05f);
    EXPECT_NEAR(lastLength, streaks_->longest, 0.05f);
}

} // namespace
