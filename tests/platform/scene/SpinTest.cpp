/*
 * Runs a component through sixty frames of 1/60 second, then through sixty more at time scale 0,
 * so the angle must follow game time and not the frame count.
 */
#include "platform/scene/Spin.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

namespace {

TEST(Spin, TurnsWithGameTimeAndStandsStillWhenFrozen) {
    platform::World world;
    auto* spin = world.CreateObject("ring")->AddComponent<platform::Spin>();
    spin->degreesPerSecond = {0.0f, 90.0f, 0.0f};
    world.Frame(0.0f); // Start
    for (int i = 0; i < 60; ++i) {
        world.Frame(1.0f / 60.0f);
    }
    // Sixty steps of 1.5 degrees add up to 90.
    EXPECT_NEAR(spin->transform().LocalEulerAngles().y, 90.0f, 0.05f);
    world.GetClock().SetTimeScale(0.0f);
    const glm::quat before = spin->transform().LocalRotation();
    for (int i = 0; i < 60; ++i) {
        world.Frame(1.0f / 60.0f);
    }
    EXPECT_EQ(spin->transform().LocalRotation(), before) << "no drift at time scale 0";
}

} // namespace
