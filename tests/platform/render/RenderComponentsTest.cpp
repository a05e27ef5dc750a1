#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/null/NullRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/screen/Screen.h"

#include <gtest/gtest.h>

namespace {

class RenderComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RegisterRenderTypes(platform::TypeRegistry::Instance());
        platform::Screen::SetSize(1024, 768);
        world.AddSystem(&system);
        std::string error;
        ASSERT_TRUE(loader.BuildSceneText(world, R"({"objects": [
          {"name": "Cam", "tag": "MainCamera", "rotation": [0, 90, 0],
           "components": [{"type": "Camera", "fields": {"fog": "ExponentialSquared",
                           "fogColor": "#0B0F1A", "cullingMask": 1}}]},
          {"name": "A", "position": [5, 0, 0], "components": [{"type": "MeshRenderer",
           "fields": {"color": "#FF2E88", "emission": 0.5}}]},
          {"name": "B", "position": [6, 0, 1], "components": [{"type": "MeshRenderer",
           "fields": {"color": "#FF2E88", "emission": 0.5}}]},
          {"name": "Hidden", "position": [5, 0, 0], "layer": 3, "components": [{"type": "MeshRenderer",
           "fields": {"shape": "Sphere"}}]}
        ]})",
                                          "scenes/Test.json", error))
            << error;
    }
    platform::MeshRenderer* Renderer(const char* name) {
        return world.Find(name)->GetComponent<platform::MeshRenderer>();
    }
    platform::NullRenderer renderer;
    platform::RenderSystem system{renderer};
    platform::SceneLoader loader{"unused"};
    platform::World world;
};

TEST_F(RenderComponentsTest, EqualLooksShareAMaterialUntilOneIsChanged) {
    platform::MeshRenderer* a = Renderer("A");
    platform::MeshRenderer* b = Renderer("B");
    EXPECT_EQ(&a->sharedMaterial(), &b->sharedMaterial());
    EXPECT_FLOAT_EQ(a->sharedMaterial().color.x, 1.0f);
    EXPECT_NEAR(a->sharedMaterial().color.y, 0x2E / 255.0f, 1e-6);
    a->material().color.w = 0.5f; // a fading curtain, say
    EXPECT_NE(&a->sharedMaterial(), &b->sharedMaterial());
    EXPECT_FLOAT_EQ(b->sharedMaterial().color.w, 1.0f) << "the other renderer keeps its look";
}

TEST_F(RenderComponentsTest, DrawListFollowsActiveRenderersAndCameras) {
    world.Frame(1.0f / 60.0f);
    platform::FrameStats stats = renderer.LastFrameStats();
    EXPECT_EQ(stats.cameras, 1);
    world.Find("B")->SetActive(false);
    world.Destroy(world.Find("A"));
    world.Frame(1.0f / 60.0f);
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(platform::MeshRenderer::Active().size(), 1u) << "only the hidden sphere is left";
}

TEST_F(RenderComponentsTest, CameraRaysFollowTheObject) {
    platform::Camera* cam = platform::Camera::main();
    ASSERT_NE(cam, nullptr);
    const platform::Ray ray = cam->ScreenPointToRay({512, 384, 0});
    EXPECT_NEAR(ray.direction.x, 1.0f, 1e-4) << "turned 90 about y, the camera looks down +x";
    const glm::vec3 screen = cam->WorldToScreenPoint({10, 0, 0});
    EXPECT_NEAR(screen.x, 512, 0.5);
    EXPECT_NEAR(screen.y, 384, 0.5);
    EXPECT_EQ(cam->Params().layerMask, 1u);
    EXPECT_EQ(cam->Params().fog.mode, platform::FogMode::ExponentialSquared);
}

} // namespace
