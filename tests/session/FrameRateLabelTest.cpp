/*
 * Drives the frame-rate label in a small world with steady frames of 1/60 s. The component writes
 * the measured rate into the Text on its own object, and the first frame goes to its start-up. The
 * cases cover steady, frozen and slowed time, and an object without a Text.
 */
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "session/MYFPS.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameRateLabel, ShowsTheRateTwiceASecond) {
    platform::World world;
    platform::GameObject* o = world.CreateObject("fps");
    auto* text = o->AddComponent<platform::Text>();
    auto* fps = o->AddComponent<MYFPS>();
    world.Frame(1.0f / 60.0f); // Start
    int changes = 0;
    std::string last = text->text;
    for (int i = 0; i < 60; ++i) {
        world.Frame(1.0f / 60.0f);
        if (text->text != last) {
            ++changes;
            last = text->text;
        }
    }
    EXPECT_EQ(text->text, "60.00");
    EXPECT_EQ(changes, 1) << "the first shown value stays until a different one comes";
    // Sixty frames make two half-second intervals, so the countdown has just been refilled; the
    // tolerance allows about one frame.
    EXPECT_NEAR(fps->timeleft, 0.5f, 0.02f);
}

TEST(FrameRateLabel, FrozenTimeShowsNoNonsense) {
    platform::World world;
    platform::GameObject* o = world.CreateObject("fps");
    auto* text = o->AddComponent<platform::Text>();
    // A 0.1 s interval is about six frames, so the ten below are enough for a first value.
    o->AddComponent<MYFPS>()->updateInterval = 0.1f;
    world.Frame(1.0f / 60.0f);
    for (int i = 0; i < 10; ++i) {
        world.Frame(1.0f / 60.0f);
    }
    world.GetClock().SetTimeScale(0.0f);
    for (int i = 0; i < 30; ++i) {
        world.Frame(1.0f / 60.0f);
    }
    EXPECT_EQ(text->text, "60.00");
    // Each frame now lasts 1/120 s of game time, and 0.5 divided by that is 60 again. Twenty such
    // frames make 0.167 s, longer than one interval.
    world.GetClock().SetTimeScale(0.5f);
    for (int i = 0; i < 20; ++i) {
        world.Frame(1.0f / 60.0f);
    }
    EXPECT_EQ(text->text, "60.00") << "time scale over scaled frame time is the real rate";
}

TEST(FrameRateLabel, WithoutALabelSwitchesItselfOff) {
    platform::LogCapture log;
    platform::World world;
    auto* fps = world.CreateObject("fps")->AddComponent<MYFPS>();
    world.Frame(1.0f / 60.0f);
    EXPECT_FALSE(fps->Enabled());
    EXPECT_TRUE(log.Contains("MYFPS needs a Text component"));
    world.Frame(1.0f / 60.0f); // no step reaches it any more
}

} // namespace
