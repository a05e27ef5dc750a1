/*
 * Checks the render components on real scenes: objects are built from JSON text, then read or
 * changed through the world as a game would do it. The fixture joins a world, a render system and
 * a NullRenderer, so running a world frame renders one and its statistics can be read back.
 * Materials, the list of active renderers and the camera's rays and projection are tested there.
 * Screen tints need no drawing, so that test builds its own world and reads the combined tint
 * directly.
 */
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/ScreenTint.h"
#include "platform/render/null/NullRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/screen/Screen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class RenderComponentsTest : public ::testing::Test {
protected:
    // The component types are registered before the scene text names them. The screen size is
    // fixed because the ray and projection checks expect its centre at 512, 384.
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
    // The object is used without a null check, so the name must be one from the scene above.
    platform::MeshRenderer* Renderer(const char* name) {
        return world.Find(name)->GetComponent<platform::MeshRenderer>();
    }
    // Members are destroyed in reverse order, so the world goes first, while the system it points
    // to and the renderer that system refers to still exist.
    platform::NullRenderer renderer;
    platform::RenderSystem system{renderer};
    platform::SceneLoader loader{"unused"};
    platform::World world;
};

TEST_F(RenderComponentsTest, EqualLooksShareAMaterialUntilOneIsChanged) {
    platform::MeshRenderer* a = Renderer("A");
    platform::MeshRenderer* b = Renderer("B");
    // Compares addresses: A and B were loaded with the same colour and emission and must get one
    // material object between them.
    EXPECT_EQ(&a->sharedMaterial(), &b->sharedMaterial());
    EXPECT_FLOAT_EQ(a->sharedMaterial().color.x, 1.0f);
    // The colour is kept as written, 0x2E / 255 = 0.18, with no conversion to linear light.
    EXPECT_NEAR(a->sharedMaterial().color.y, 0x2E / 255.0f, 1e-6);
    // Asking for material() gives this renderer a copy of its own to write to, while
    // sharedMaterial() goes on reading without splitting.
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
    // The sphere on layer 3 still counts as active: a camera's layer mask limits what that camera
    // draws, not what is in this list.
    EXPECT_EQ(platform::MeshRenderer::Active().size(), 1u) << "only the hidden sphere is left";
}

TEST_F(RenderComponentsTest, CameraRaysFollowTheObject) {
    platform::Camera* cam = platform::Camera::main();
    ASSERT_NE(cam, nullptr);
    // The exact centre of the screen, so the ray runs along the view direction whatever the field
    // of view.
    const platform::Ray ray = cam->ScreenPointToRay({512, 384, 0});
    EXPECT_NEAR(ray.direction.x, 1.0f, 1e-4) << "turned 90 about y, the camera looks down +x";
    // A point straight ahead must land on that same centre.
    const glm::vec3 screen = cam->WorldToScreenPoint({10, 0, 0});
    EXPECT_NEAR(screen.x, 512, 0.5);
    EXPECT_NEAR(screen.y, 384, 0.5);
    // Mask 1 has just bit 0 set, so this camera sees layer 0 and not the hidden sphere.
    EXPECT_EQ(cam->Params().layerMask, 1u);
    EXPECT_EQ(cam->Params().fog.mode, platform::FogMode::ExponentialSquared);
}

// Tints over one another: each takes the picture so far towards its colour, in the order
// they were switched on; an inactive one does nothing, and alphas outside 0..1 are clamped.
TEST(ScreenTintTest, ActiveTintsComposeInTheOrderTheyWereSwitchedOn) {
    platform::RegisterRenderTypes(platform::TypeRegistry::Instance());
    platform::World world;
    platform::SceneLoader loader{"unused"};
    std::string error;
    ASSERT_TRUE(loader.BuildSceneText(world, R"({"objects": [
      {"name": "Dim", "components": [{"type": "ScreenTint", "fields": {"color": [0, 0, 0.5], "alpha": 0.5}}]},
      {"name": "Red",
       "components": [{"type": "ScreenTint", "fields": {"color": [1, 0, 0], "alpha": 0.25}}]},
      {"name": "Paint",
       "components": [{"type": "ScreenTint", "fields": {"color": [0, 1, 0], "alpha": 3}}]}
    ]})",
                                      "scenes/Test.json", error))
        << error;
    platform::GameObject* dim = world.Find("Dim");
    platform::GameObject* red = world.Find("Red");
    platform::GameObject* paint = world.Find("Paint");
    ASSERT_TRUE(dim != nullptr && red != nullptr && paint != nullptr);
    // Scene loading switches all three on. Turning these two off leaves one tint and lets the test
    // choose the order in which they return.
    red->SetActive(false);
    paint->SetActive(false);
    // The combined tint holds the colour to add in xyz and the share of the picture to keep in w.
    const auto expectTint = [](glm::vec4 want, const char* what) {
        const glm::vec4 got = platform::ScreenTint::Combined();
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got[c], want[c], 1e-6f) << what << ", component " << c;
        }
    };
    // Dim adds 0.5 * 0.5 = 0.25 blue and keeps 1 - 0.5 of the picture.
    expectTint({0, 0, 0.25f, 0.5f}, "one tint");
    red->SetActive(true);
    // x * 0.5 + (0, 0, 0.25), then * 0.75 + (0.25, 0, 0)
    expectTint({0.25f, 0, 0.1875f, 0.375f}, "a second tint over the first");
    // With the first gone the result is red alone, 1 * 0.25 added and 0.75 kept, so nothing of the
    // old combination lingers.
    dim->SetActive(false);
    expectTint({0.25f, 0, 0, 0.75f}, "the first switched off");
    // The alpha of 3 counts as 1: none of the picture is kept, and the red beneath disappears with
    // it.
    paint->SetActive(true);
    expectTint({0, 1, 0, 0}, "an alpha above 1 paints the picture over");
    // NaN fails ordinary comparisons and would spread through the whole sum, so it has to count as
    // 0. The field is changed while the tint is on, and the next Combined call sees it.
    paint->GetComponent<platform::ScreenTint>()->alpha = std::nanf("");
    expectTint({0.25f, 0, 0, 0.75f}, "an alpha that is not a number does nothing");
    red->SetActive(false);
    paint->SetActive(false);
    // The neutral tint: nothing is added and the picture is kept whole.
    expectTint({0, 0, 0, 1}, "none active");
}

} // namespace
