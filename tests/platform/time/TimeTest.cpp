/*
 * Drives a world frame by frame with chosen frame lengths and time scales, then checks how much
 * game time passes. A probe component records what the delta time reads inside its fixed and
 * per-frame updates, and the tests compare those readings and the step count with the clock's own
 * figures. Real frame time is capped at a third of a second, multiplied by the scale and capped
 * again, and the result is paid out in fixed steps of 0.02 s.
 */
#include "common/CaseName.h"
#include "common/Probe.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class StepCounter : public platform::Component {
public:
    int fixedSteps = 0;
    float fixedDelta = 0.0f;
    float frameDelta = 0.0f;
    void FixedUpdate() override {
        ++fixedSteps;
        // The same call is read in both updates because its answer depends on the caller: the
        // fixed step here, the scaled frame time in Update.
        fixedDelta = platform::Time::deltaTime();
    }
    void Update() override { frameDelta = platform::Time::deltaTime(); }
};

struct StepCase {
    float timeScale;
    float frameSeconds;
    int frames;
    int expectedSteps;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StepCase& c, std::ostream* out) {
    *out << "timeScale " << skyreach_test::Shown(c.timeScale) << ", "
         << "frameSeconds " << skyreach_test::Shown(c.frameSeconds) << ", "
         << "frames " << skyreach_test::Shown(c.frames) << ", "
         << "expectedSteps " << skyreach_test::Shown(c.expectedSteps);
}

class FixedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTest, CountsStepsOfScaledTime) {
    const StepCase c = GetParam();
    platform::World world;
    auto* counter = world.CreateObject("c")->AddComponent<StepCounter>();
    world.Frame(0.0f); // Start runs; no time passes
    world.GetClock().SetTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) {
        world.Frame(c.frameSeconds);
    }
    EXPECT_EQ(counter->fixedSteps, c.expectedSteps);
    // The paused case runs no step, so fixedDelta would still hold its initial 0 and fail the
    // check.
    if (counter->fixedSteps > 0) {
        EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f) << "frame time reads as the fixed step";
    }
}

// Expected steps are frames * min(frameSeconds, 1/3) * timeScale / 0.02. The fourth row gives 3 *
// 1/3 / 0.02 = 50, where uncapped frames would give 150.
INSTANTIATE_TEST_SUITE_P(Table, FixedStepTest,
                         ::testing::Values(StepCase{1.0f, kFrame, 60, 50},     // one second
                                           StepCase{0.0f, kFrame, 600, 0},     // paused
                                           StepCase{0.5f, kFrame, 120, 50},    // slow motion
                                           StepCase{1.0f, 1.0f, 3, 50},        // capped at 1/3 s
                                           StepCase{1.0f, 0.005f, 400, 100})); // fast frames

TEST(ClockTest, FrameTimeIsCappedThenScaled) {
    platform::World world;
    auto* counter = world.CreateObject("c")->AddComponent<StepCounter>();
    world.GetClock().SetTimeScale(0.5f);
    world.Frame(2.0f);
    // The order shows in the number: 2 s capped and then halved is 1/6 s, while halving first
    // would leave 1/3 s.
    EXPECT_FLOAT_EQ(counter->frameDelta, (1.0f / 3.0f) * 0.5f);
    EXPECT_FLOAT_EQ(world.GetClock().UnscaledDeltaTime(), 1.0f / 3.0f);
    world.GetClock().SetTimeScale(0.0f);
    world.Frame(kFrame);
    // The field held 1/6 from the frame before, so a zero also proves that Update still runs while
    // paused.
    EXPECT_EQ(counter->frameDelta, 0.0f);
}

// A huge scale must not turn one frame into a million physics steps: the scaled time of a
// frame is capped at 1/3 s as well, so no frame runs more than 17 steps.
TEST(ClockTest, ScaledFrameTimeIsCappedAtAThirdOfASecond) {
    platform::World world;
    auto* counter = world.CreateObject("c")->AddComponent<StepCounter>();
    world.Frame(0.0f);
    world.GetClock().SetTimeScale(platform::Clock::kMaxTimeScale);
    int previous = 0;
    for (int i = 0; i < 30; ++i) {
        world.Frame(kFrame);
        // A third of a second holds 16.67 steps, so a frame runs 16 or 17 depending on the
        // remainder carried into it.
        EXPECT_LE(counter->fixedSteps - previous, 17) << "frame " << i;
        previous = counter->fixedSteps;
    }
    EXPECT_FLOAT_EQ(counter->frameDelta, 1.0f / 3.0f);
    EXPECT_NEAR(world.GetClock().GameTime(), 30.0 / 3.0, 1e-4);
    // Ten seconds make 500 steps; one may still be pending through rounding.
    EXPECT_GE(counter->fixedSteps, 499);
}

TEST(ClockTest, RefusesScalesThatAreNotFiniteOrOutsideZeroTo100) {
    platform::World world;
    // Neither limit is 2, so clamping a bad value instead of refusing it would fail below.
    world.GetClock().SetTimeScale(2.0f);
    for (const float bad :
         {-1.0f, 100.5f, 1e9f, std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        platform::LogCapture capture;
        world.GetClock().SetTimeScale(bad);
        EXPECT_EQ(world.GetClock().TimeScale(), 2.0f);
        EXPECT_TRUE(capture.Contains("keeping 2", platform::LogLevel::Warning));
    }
    // Both ends of the range are accepted.
    world.GetClock().SetTimeScale(0.0f);
    EXPECT_EQ(world.GetClock().TimeScale(), 0.0f);
    world.GetClock().SetTimeScale(100.0f);
    EXPECT_EQ(world.GetClock().TimeScale(), 100.0f);
}

} // namespace
