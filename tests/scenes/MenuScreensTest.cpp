// What the screens around a run show in the real scene: the tunnel behind the main menu
// from the first launch, and the words of the first-run hint.

#include "platform/device/Calendar.h"
#include "platform/device/Device.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiScreen.h"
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
    EXPECT_EQ(Label("HintWords"), platform::DesktopControlsShown()
                                      ? "Drag the joystick or use the arrow keys"
                                      : "Drag the joystick to steer");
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

namespace {

// Help's "Save a screenshot" puts a dated PNG in the pictures folder and says where; a second
// one in the same second keeps the first. The share capture's "image" is not touched.
TEST_F(MenuScreensTest, SaveAScreenshotWritesADatedPictureAndSaysWhere) {
    if (!platform::DesktopControlsShown()) {
        // The phone build has no such control.
        Launch();
        Tap("HelpButton");
        EXPECT_FALSE(Active("ScreenshotButton"));
        return;
    }
    const auto pictures = dir_ / "Pictures";
    platform::Device::SetPicturesFolder(pictures.string());
    platform::Calendar::SetNowOverride(platform::LocalDateTime{2027, 1, 3, 16, 13, 2});
    Launch();
    Tap("HelpButton");
    Tap("ScreenshotButton");
    runtime_->RunFrames(1);
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures / "Skyreach-2027-01-03-161302.png"));
    ASSERT_TRUE(Active("ScreenshotNotice"));
    const std::string said = Label("ScreenshotNotice");
    EXPECT_EQ(said.rfind("Saved ", 0), 0u) << said;
    // The test's folder is longer than a player's: it is told by its end.
    const std::string folder = pictures.string();
    ASSERT_GT(folder.size(), 44u);
    EXPECT_EQ(said,
              "Saved Skyreach-2027-01-03-161302.png\nin ..." + folder.substr(folder.size() - 41))
        << said;
    Tap("ScreenshotButton");
    runtime_->RunFrames(1);
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures / "Skyreach-2027-01-03-161302-2.png"));
    EXPECT_NE(Label("ScreenshotNotice").find("161302-2.png"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "image"));
    runtime_->RunFrames(5 * 60);
    EXPECT_FALSE(Active("ScreenshotNotice")) << "the notice is short";
    platform::Calendar::SetNowOverride(std::nullopt);
    platform::Device::SetPicturesFolder("");
}

} // namespace

namespace {

// The note on the joystick's side stands right under "Joystick side", clear of every row.
TEST_F(MenuScreensTest, TheJoystickNoteStandsUnderItsRow) {
    Launch();
    Tap("SettingsButton");
    runtime_->RunFrames(1);
    auto box = [&](const char* name) {
        return Object(name).GetComponent<platform::UiRect>()->ScreenRect();
    };
    const platform::UiBox note = box("SettingsNote");
    const char* rows[] = {"MusicRow",       "SoundRow",         "JoystickRow",
                          "SmoothEdgesRow", "ReducedMotionRow", "SettingsGhostRow"};
    // The row drawn nearest the note, and no row under it.
    const char* nearest = nullptr;
    float gap = 1e9f;
    for (const char* row : rows) {
        const platform::UiBox r = box(row);
        const bool overlaps = note.min.x < r.max.x && r.min.x < note.max.x &&
                              note.min.y < r.max.y && r.min.y < note.max.y;
        EXPECT_FALSE(overlaps) << row;
        const float d = std::min(std::abs(note.min.y - r.max.y), std::abs(r.min.y - note.max.y));
        if (d < gap) {
            gap = d;
            nearest = row;
        }
    }
    EXPECT_STREQ(nearest, "JoystickRow");
    const platform::UiBox joystick = box("JoystickRow");
    const platform::UiBox smooth = box("SmoothEdgesRow");
    const float between = (note.min.y + note.max.y) * 0.5f;
    EXPECT_TRUE((between - joystick.Center().y) * (between - smooth.Center().y) < 0.0f)
        << "between Joystick side and the row after it";
}

} // namespace
