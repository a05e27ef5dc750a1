/*
 * Gives each social test its own folders, fake services and a small scene, and takes them all down
 * again. SetUp installs the fixture's fakes as the current platform services before a test calls
 * Build, which loads the scene text into a new world and runs one frame. Settings, fakes and
 * folders live outside the world, so a second Build acts as a relaunch with the same saved data.
 * Tests then advance time through Frames and reach scene objects by name through Object.
 */
#include "SocialFixture.h"

#include "platform/device/Device.h"
#include "platform/gameservices/GameServices.h"
#include "platform/screen/Screen.h"
#include "platform/share/Share.h"
#include "social/SharePicture.h"

#include <unistd.h>

namespace social_testing {
namespace {

// The object names here are the ones the tests look up, and fields refer to objects by name or by
// parent/child path, as in "Item1/Lock". Renaming an object means changing both.
constexpr const char* kScene = R"({"objects": [
  {"name": "GamePlay", "components": [{"type": "MYSpawnManager"}]},
  {"name": "GamePlayGlobal", "components": [
    {"type": "QHighScore"},
    {"type": "GamePlayGlobal", "fields": {"qHighScoreScript": "GamePlayGlobal"}}]},
  {"name": "MineShare", "children": [{"name": "FBCanvas"}]},
  {"name": "ShipShare", "children": [{"name": "FBCanvas2"}]},
  {"name": "FBShipButton"},
  {"name": "MineLock"},
  {"name": "Item1", "children": [{"name": "Lock"}]},
  {"name": "Facebookmanager", "components": [
    {"type": "Facebookmanager", "fields": {
      "Locks": ["MineLock", "Item1/Lock"], "fbButtonForShip": "FBShipButton",
      "FBCanvas": "MineShare/FBCanvas", "FBCanvas2": "ShipShare/FBCanvas2",
      "ssPiece": "t1t0", "ssShip": "Ship0"}},
    {"type": "MYFacebookmanager"}]}
]})";

} // namespace

void SocialFixture::SetUp() {
    // Process id and test name together keep tests that run at the same time, or one after
    // another, out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("skyreach-social-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "cache");
    platform::Device::SetDataFolder((dir / "data").string());
    platform::Device::SetCacheFolder((dir / "cache").string());
    platform::Screen::SetSize(64, 36);
    platform::GameServices::SetCurrent(&services);
    platform::ShareSheet::SetCurrent(&sheet);
    platform::NativeDialog::SetCurrent(&dialog);
    render = std::make_unique<platform::RenderSystem>(renderer);
    std::string error;
    ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    SharePicture::Forget();
}

void SocialFixture::TearDown() {
    // The world goes first because it holds a plain pointer to the render system. The current
    // services are cleared afterwards, since they point to members that die with the fixture.
    world.reset();
    render.reset();
    SharePicture::Forget();
    platform::NativeDialog::SetCurrent(nullptr);
    platform::ShareSheet::SetCurrent(nullptr);
    platform::GameServices::SetCurrent(nullptr);
    platform::Device::SetDataFolder("");
    platform::Device::SetCacheFolder("");
    std::filesystem::remove_all(dir);
}

void SocialFixture::Build() {
    // The old world is destroyed before the new one exists, so the two never share the input and
    // render systems.
    world.reset();
    world = std::make_unique<platform::World>();
    world->AddSystem(&inputSystem);
    world->AddSystem(render.get());
    std::string error;
    ASSERT_TRUE(loader.BuildSceneText(*world, kScene, "scenes/Social.json", error)) << error;
    // This frame counts towards any wait a test measures after Build.
    Frames(1);
}

void SocialFixture::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        world->Frame(kFrame);
    }
}

platform::GameObject& SocialFixture::Object(const std::string& name) const {
    platform::GameObject* found = world->FindAny(name);
    EXPECT_NE(found, nullptr) << name;
    if (found == nullptr) {
        // A reference cannot be null, so a missing object ends the test here, after the failure
        // has been recorded with its name.
        throw std::runtime_error("no object " + name);
    }
    return *found;
}

} // namespace social_testing
