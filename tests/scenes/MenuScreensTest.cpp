// What the screens around a run show in the real scene: the tunnel behind the main menu
// from the first launch, and the words of the first-run hint.

#include "platform/render/Camera.h"
#include "scenes/GameSceneFixture.h"
#include "ship/MYMyCamera.h"
#include "tunnel/MYTunnel.h"

#include <gtest/gtest.h>

namespace {

using MenuScreensTest = GameSceneFixture;

int SceneryPieces(platform::World& world) {
    int pieces = 0;
    for (const auto& o : world.Objects()) {
        const auto* piece = o->GetComponent<MYTunnel>();
        pieces += piece != nullptr && !o->IsDestroyed() && o->ActiveInHierarchy() && piece->scenery;
    }
    return pieces;
}

int DeadlyParts(platform::World& world) {
    int parts = 0;
    for (const auto& o : world.Objects()) {
        parts += !o->IsDestroyed() && o->ActiveInHierarchy() && o->CompareTag("MyFinish");
    }
    return parts;
}

TEST_F(MenuScreensTest, TheMainMenuShowsAnEmptyTunnelDriftingByFromTheFirstLaunch) {
    Launch();
    runtime_->RunFrames(10);
    EXPECT_TRUE(Spawn().menuBackdrop);
    EXPECT_EQ(SceneryPieces(runtime_->World()), MYSpawnManager::kBackdropPieces);
    EXPECT_EQ(DeadlyParts(runtime_->World()), 0);
    platform::Transform& camera = Object("Main Camera").transform();
    const float z = camera.Position().z;
    runtime_->RunFrames(120);
    EXPECT_GT(camera.Position().z, z);
    // Five minutes on, the drift has started over and stays inside the first piece.
    runtime_->RunFrames(5 * 60 * 60);
    EXPECT_GE(camera.Position().z, -MYMyCamera::kBehind);
    EXPECT_LT(camera.Position().z, MYMyCamera::kDriftStretch - MYMyCamera::kBehind);

    StartSurvival();
    runtime_->RunFrames(2);
    EXPECT_FALSE(Spawn().menuBackdrop);
    EXPECT_EQ(SceneryPieces(runtime_->World()), 0);
    EXPECT_GT(DeadlyParts(runtime_->World()), 0);
}

TEST_F(MenuScreensTest, TheFirstRunsHintSaysWhatToDoUnderTheKnob) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(30);
    ASSERT_TRUE(Active("HintWords"));
    EXPECT_EQ(Label("HintWords"), "Drag the joystick or use the arrow keys");
    // Under the joystick's centre, whole on screen.
    const auto* camera = platform::Camera::FindWithTag("ControllerCamera");
    ASSERT_NE(camera, nullptr);
    const glm::vec3 knob = camera->WorldToScreenPoint(Object("JoystickBase").transform().Position());
    // The base ring's lowest point (radius 40 in joystick units): the words stay clear of it.
    const glm::vec3 ringBottom = camera->WorldToScreenPoint(
        Object("JoystickBase").transform().Position() - glm::vec3(0.0f, 40.0f, 0.0f));
    const platform::UiBox words = Object("HintWords").GetComponent<platform::UiRect>()->ScreenRect();
    EXPECT_LT(words.max.y, knob.y);
    EXPECT_LT(words.max.y, ringBottom.y);
    EXPECT_GT(words.min.y, 0.0f);
    EXPECT_GT(words.min.x, 0.0f);
    EXPECT_LT(words.max.x, static_cast<float>(kWidth));
    runtime_->RunFrames(kFirstCountdownFrames);
    EXPECT_FALSE(Active("HintWords"));
}

} // namespace
