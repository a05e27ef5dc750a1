/*
 * A Pulse component makes its object's scale swing around the starting value, and these tests
 * sample that scale over simulated frames. Each test sets the fields and placement first, then
 * runs a zero-length frame for Start, and only then measures.
 */
#include "platform/scene/Pulse.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs `seconds` of 1/60 s frames and gives the smallest and largest x scale seen.
std::pair<float, float> ScaleRange(platform::World& world, const platform::Pulse& pulse,
                                   float seconds) {
    // The limits start far outside real scales, so the first frame replaces both.
    float low = 1e9f;
    float high = -1e9f;
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
        world.Frame(1.0f / 60.0f);
        low = std::min(low, pulse.transform().LocalScale().x);
        high = std::max(high, pulse.transform().LocalScale().x);
    }
    return {low, high};
}

TEST(Pulse, BreathesAroundItsStartingScaleAndStandsStillWhenFrozen) {
    platform::World world;
    auto* pulse = world.CreateObject("core")->AddComponent<platform::Pulse>();
    pulse->amount = 0.2f;
    pulse->periodSeconds = 0.5f;
    pulse->transform().SetLocalScale(glm::vec3(1.5f));
    world.Frame(0.0f); // Start
    // One second is 60 frames, two beats of 30. The expected range is 1.2 to 1.8, with a tolerance
    // because a frame need not land exactly on a peak.
    const auto [low, high] = ScaleRange(world, *pulse, 1.0f);
    EXPECT_NEAR(low, 1.5f * 0.8f, 0.01f);
    EXPECT_NEAR(high, 1.5f * 1.2f, 0.01f);

    // Frames still get 1/60 s here, but game time stands still, so the scale must stay exactly
    // equal.
    world.GetClock().SetTimeScale(0.0f);
    const glm::vec3 before = pulse->transform().LocalScale();
    ScaleRange(world, *pulse, 0.5f);
    EXPECT_EQ(pulse->transform().LocalScale(), before) << "no beat at time scale 0";
}

TEST(Pulse, NeighboursStartAtDifferentPointsOfTheBeat) {
    platform::World world;
    auto* a = world.CreateObject("a")->AddComponent<platform::Pulse>();
    auto* b = world.CreateObject("b")->AddComponent<platform::Pulse>();
    b->transform().SetPosition({3.0f, -2.0f, 10.0f});
    world.Frame(0.0f);
    EXPECT_GT(std::abs(a->Phase() - b->Phase()), 0.05f);
}

TEST(Pulse, NoPeriodStandsStillWithAWarning) {
    // Declared before the world, so it captures from the start and is destroyed after it.
    platform::LogCapture log;
    platform::World world;
    auto* pulse = world.CreateObject("core")->AddComponent<platform::Pulse>();
    pulse->periodSeconds = 0.0f;
    world.Frame(0.0f);
    ScaleRange(world, *pulse, 0.5f);
    EXPECT_EQ(pulse->transform().LocalScale(), glm::vec3(1.0f));
    EXPECT_TRUE(log.Contains("periodSeconds", platform::LogLevel::Warning));
}

} // namespace
