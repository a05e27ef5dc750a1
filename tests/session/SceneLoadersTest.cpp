// The start scene's loaders hand over to "Game": Splash at once, FirstLoad after 3 s of game
// time through a delayed call.

#include "app/Runtime.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"
#include "session/SessionTypes.h"

#include <gtest/gtest.h>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SceneLoadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes(); // the shipped scenes use every kind of component
        world.SetSceneSource(&loader);
        std::string error;
        ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(kFrame);
        }
    }
    bool Build(const char* json) {
        std::string error;
        const bool ok = loader.BuildSceneText(world, json, "scenes/Test.json", error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    platform::World world;
};

TEST_F(SceneLoadersTest, StartSceneHandsOverToGameAfterItsFirstFrame) {
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow("Start", error)) << error;
    EXPECT_NE(world.Find("Loader"), nullptr);
    Frames(1);
    EXPECT_EQ(world.SceneName(), "Game");
    EXPECT_EQ(world.FindAny("Loader"), nullptr);
    EXPECT_NE(world.Find("GamePlay"), nullptr);
}

TEST_F(SceneLoadersTest, FirstLoadWaitsThreeSecondsOfGameTime) {
    ASSERT_TRUE(
        Build(R"({"objects": [{"name": "Loading", "components": [{"type": "FirstLoad"}]}]})"));
    Frames(180); // Start ran in the first frame, 1/60 s in: the call is due 3 s after that
    EXPECT_NE(world.Find("Loading"), nullptr);
    EXPECT_NE(world.SceneName(), "Game");
    Frames(1);
    EXPECT_EQ(world.SceneName(), "Game");
    EXPECT_EQ(world.FindAny("Loading"), nullptr);
}

TEST_F(SceneLoadersTest, FirstLoadStandsStillWhileTimeIsFrozen) {
    ASSERT_TRUE(
        Build(R"({"objects": [{"name": "Loading", "components": [{"type": "FirstLoad"}]}]})"));
    world.GetClock().SetTimeScale(0.0f);
    Frames(600);
    EXPECT_NE(world.Find("Loading"), nullptr);
    world.GetClock().SetTimeScale(1.0f);
    Frames(181);
    EXPECT_EQ(world.SceneName(), "Game");
}

TEST_F(SceneLoadersTest, EveryShippedSceneAndTemplateLoads) {
    std::string error;
    EXPECT_TRUE(loader.CheckAllScenes(error)) << error;
}

} // namespace
