/*
 * Checks how the tunnel's fog follows the controller's theme: the start colour, the timed blend, a
 * change in mid-blend, the pause, and the fallbacks for an unknown theme or no controller. A test
 * sets currTheme on the controller and advances the world; the follower then writes the result to
 * the camera's fog and background colours, where the test reads it. Time passes only through the
 * world's frames.
 */
#include "session/TunnelFog.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "session/MYSpawnManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A camera with the fog follower, and a controller kept asleep (its object inactive) whose
// theme the test sets by hand.
class TunnelFogTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GameObject* gamePlay = world.CreateObject("GamePlay");
        controller = gamePlay->AddComponent<MYSpawnManager>();
        gamePlay->SetActive(false);
        platform::GameObject* eye = world.CreateObject("Main Camera");
        camera = eye->AddComponent<platform::Camera>();
        fog = eye->AddComponent<TunnelFog>();
        fog->controller = controller;
    }

    // Rounds to whole frames at 60 a second, so 0.5 gives 30 frames; cutting off instead could
    // lose one to float error.
    void Seconds(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0f)); ++i) {
            world.Frame(1.0f / 60.0f);
        }
    }

    platform::World world;
    MYSpawnManager* controller = nullptr;
    platform::Camera* camera = nullptr;
    TunnelFog* fog = nullptr;
};

TEST_F(TunnelFogTest, StartsInTheThemeColourAndEasesToTheNextOne) {
    controller->currTheme = 1;
    // A frame of zero length lets the follower start while no blend time passes, so the colour
    // seen is the starting one.
    world.Frame(0.0f);
    EXPECT_EQ(camera->fogColor, fog->theme1) << "no blend at the start";
    EXPECT_EQ(camera->backgroundColor, fog->theme1);

    controller->currTheme = 2;
    Seconds(fog->secondsToBlend / 2.0f);
    const platform::Color half = camera->fogColor;
    // Half the blend time should give the mean of the two colours; the tolerance covers a half
    // that is not a whole number of frames.
    EXPECT_NEAR(half.b, (fog->theme1.b + fog->theme2.b) / 2.0f, 0.01f);
    world.GetClock().SetTimeScale(0.0f);
    Seconds(1.0f);
    EXPECT_EQ(camera->fogColor, half) << "the blend waits while the game is paused";
    world.GetClock().SetTimeScale(1.0f);
    // The extra 0.1 seconds, six frames, carries the blend surely past its end, where the colour
    // must equal the theme's exactly.
    Seconds(fog->secondsToBlend / 2.0f + 0.1f);
    EXPECT_EQ(camera->fogColor, fog->theme2);
    EXPECT_EQ(camera->backgroundColor, fog->theme2);

    // A change in mid-blend starts from where the colour is, without a jump.
    controller->currTheme = 0;
    Seconds(0.5f);
    controller->currTheme = 1;
    // Taken after the theme is switched but before a frame runs, so the next frame shows the first
    // step of the new blend. A restart from a theme colour would show as a jump in red.
    const platform::Color before = camera->fogColor;
    world.Frame(1.0f / 60.0f);
    EXPECT_NEAR(camera->fogColor.r, before.r, 0.01f);
    Seconds(fog->secondsToBlend);
    EXPECT_EQ(camera->fogColor, fog->theme1);
}

TEST_F(TunnelFogTest, AnUnknownThemeGivesTheFirstColour) {
    controller->currTheme = 7;
    world.Frame(0.0f);
    EXPECT_EQ(camera->fogColor, fog->theme0);
}

TEST_F(TunnelFogTest, WithoutACameraOrControllerItWarnsAndLeavesTheFog) {
    platform::LogCapture log;
    // Cleared before the first frame, so the follower never sees a controller. The grey set below
    // would be overwritten if it blended or fell back to a theme colour.
    fog->controller = nullptr;
    camera->fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    world.Frame(0.0f);
    Seconds(1.0f);
    EXPECT_EQ(camera->fogColor, (platform::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_TRUE(log.Contains("no tunnel controller", platform::LogLevel::Warning));
}

} // namespace
