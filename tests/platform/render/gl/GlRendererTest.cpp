// Pixel tests of the OpenGL renderer. They need a display (run them under xvfb-run -a) and
// skip, saying so, when none can be opened.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/render/ImageCodec.h"
#include "platform/render/gl/GlOffscreenContext.h"
#include "platform/render/gl/GlRenderer.h"

namespace platform {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// One hidden window and GL 3.3 core context for each suite.
class GlRendererTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        skipReason_.clear();
        context_ = GlOffscreenContext::Open(kWidth, kHeight, skipReason_).release();
        if (context_ == nullptr) {
            return;
        }
        renderer_ = GlRenderer::Create().release();
        if (renderer_ != nullptr) {
            box_ = renderer_->CreateMesh(BuildBox());
            quad_ = renderer_->CreateMesh(BuildQuad());
        }
    }

    static void TearDownTestSuite() {
        delete renderer_; // needs its context still current
        renderer_ = nullptr;
        delete context_;
        context_ = nullptr;
    }

    void SetUp() override {
        if (!skipReason_.empty()) {
            GTEST_SKIP() << skipReason_;
        }
        ASSERT_NE(renderer_, nullptr) << "the renderer did not start, see the log";
        camera_.params.clearColor = {0, 0, 0, 1};
        lighting_.keyDirection = {0, 0, 1}; // from behind the camera: faces towards it lit fully
        lighting_.keyColor = glm::vec3(0.75f);
        lighting_.ambient = 0.25f;
    }

    // Renders the frame and reads it back.
    Image Draw(std::span<const CameraView> cameras) {
        renderer_->Render({{kWidth, kHeight}, cameras, items_, lighting_});
        Image image;
        EXPECT_TRUE(renderer_->ReadPixels(image));
        return image;
    }

    Image Draw() { return Draw(std::span<const CameraView>(&camera_, 1)); }

    // A unit box whose face towards the camera (looking down +z) is at depth z.
    glm::mat4 BoxFacing(float x, float y, float z, float size = 1.0f) {
        return glm::scale(glm::translate(glm::mat4(1.0f), {x, y, z + size * 0.5f}),
                          glm::vec3(size));
    }

    // The pixel at (x, y) counted from the bottom-left, like screen points.
    static glm::ivec3 At(const Image& image, int x, int y) {
        const std::uint8_t* p = image.Pixel(x, image.height - 1 - y);
        return {p[0], p[1], p[2]};
    }

    static void ExpectColor(const Image& image, int x, int y, glm::vec3 expected,
                            int tolerance = 3) {
        const glm::ivec3 got = At(image, x, y);
        const glm::ivec3 want = glm::ivec3(glm::round(expected * 255.0f));
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], want[c], tolerance)
                << "pixel (" << x << ", " << y << ") channel " << c << ": got " << got.x << " "
                << got.y << " " << got.z << ", want " << want.x << " " << want.y << " " << want.z;
        }
    }

    static inline GlOffscreenContext* context_ = nullptr;
    static inline GlRenderer* renderer_ = nullptr;
    static inline std::string skipReason_;
    static inline MeshHandle box_;
    static inline MeshHandle quad_;

    CameraView camera_;
    Lighting lighting_;
    std::vector<DrawItem> items_;
};

TEST_F(GlRendererTest, ClearsToTheCameraColour) {
    camera_.params.clearColor = {0.2f, 0.4f, 0.6f, 1.0f};
    const Image image = Draw();
    ASSERT_EQ(image.width, kWidth);
    ExpectColor(image, 0, 0, {0.2f, 0.4f, 0.6f});
    ExpectColor(image, kWidth - 1, kHeight - 1, {0.2f, 0.4f, 0.6f});
}

struct LightCase {
    const char* name;
    glm::vec3 direction;
    float expectedFactor; // of the base colour, on the face towards the camera
};

class GlLightingTest : public GlRendererTest, public testing::WithParamInterface<LightCase> {};

// The lit face shows base x (ambient + key x facing); emissive adds its colour on top.
TEST_P(GlLightingTest, LitBoxFaceTowardsTheCamera) {
    const Material orange{{0.8f, 0.4f, 0.2f, 1.0f}};
    lighting_.keyDirection = GetParam().direction;
    items_ = {{box_, &orange, BoxFacing(0, 0, 5, 2)}};
    const Image image = Draw();
    ExpectColor(image, kWidth / 2, kHeight / 2,
                glm::vec3(0.8f, 0.4f, 0.2f) * GetParam().expectedFactor);
    ExpectColor(image, 2, 2, {0, 0, 0}); // outside the box: the clear colour
}

INSTANTIATE_TEST_SUITE_P(
    Lights, GlLightingTest,
    testing::Values(LightCase{"FromBehindTheViewer", {0, 0, 1}, 1.0f},
                    LightCase{"FromInFront", {0, 0, -1}, 0.25f},
                    LightCase{"Grazing", {0, -1, 1}, 0.25f + 0.75f * 0.70710678f}),
    [](const testing::TestParamInfo<LightCase>& p) { return std::string(p.param.name); });

TEST_F(GlRendererTest, UnlitAndEmissiveMaterials) {
    lighting_.keyDirection = {0, 0, -1}; // the faces seen get ambient only
    const Material unlit{{0.2f, 0.6f, 1.0f, 1.0f}, 0.0f, false};
    const Material glowing{{0.5f, 0.25f, 0.1f, 1.0f}, 1.0f};
    // Amber at full emission would clip to yellow per channel; it must stay amber.
    const Material amber{{1.0f, 0.62f, 0.11f, 1.0f}, 1.0f};
    items_ = {{box_, &unlit, BoxFacing(-1.5f, 0, 5)},
              {box_, &glowing, BoxFacing(1.5f, 0, 5)},
              {box_, &amber, BoxFacing(0, 1.5f, 5)}};
    const Image image = Draw();
    const glm::ivec2 top = glm::ivec2(WorldToScreenPoint(camera_, {kWidth, kHeight}, {0, 1.5f, 5}));
    ExpectColor(image, top.x, top.y, {1.0f, 0.62f, 0.11f});
    const glm::ivec2 left =
        glm::ivec2(WorldToScreenPoint(camera_, {kWidth, kHeight}, {-1.5f, 0, 5}));
    const glm::ivec2 right =
        glm::ivec2(WorldToScreenPoint(camera_, {kWidth, kHeight}, {1.5f, 0, 5}));
    ExpectColor(image, left.x, left.y, {0.2f, 0.6f, 1.0f});
    ExpectColor(image, right.x, right.y, glm::vec3(0.5f, 0.25f, 0.1f) * 1.25f);
}

TEST_F(GlRendererTest, TransparentQuadBlendsOverOpaqueAndHidesBehindIt) {
    const Material blue{{0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, false};
    const Material veil{{1.0f, 0.0f, 0.0f, 0.5f}, 0.0f, false, true};
    const Material tint{{0.0f, 1.0f, 0.0f, 0.5f}, 0.0f, false, true};
    const auto quadAt = [](glm::vec3 p) {
        return glm::scale(glm::translate(glm::mat4(1), p), glm::vec3(2));
    };
    // Listed nearest first and before the opaque wall on purpose: the order of the list must
    // not matter.
    items_ = {{quad_, &veil, quadAt({-1, 0, 4})},
              {quad_, &tint, quadAt({-1.5f, 0, 5.5f})},
              {quad_, &veil, quadAt({1, 0, 9})},
              {box_, &blue, glm::scale(glm::translate(glm::mat4(1), {0, 0, 7}), {20, 20, 0.1f})}};
    const Image image = Draw();
    const glm::ivec2 front = glm::ivec2(WorldToScreenPoint(camera_, {kWidth, kHeight}, {-1, 0, 4}));
    const glm::ivec2 hidden = glm::ivec2(WorldToScreenPoint(camera_, {kWidth, kHeight}, {1, 0, 9}));
    // Green over blue first, then red over both: drawn the other way round it would be greener.
    ExpectColor(image, front.x, front.y, {0.5f, 0.25f, 0.25f});
    ExpectColor(image, hidden.x, hidden.y, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(renderer_->LastFrameStats().transparentItems, 3);
}

TEST_F(GlRendererTest, BackFacesAreCulledUnlessDoubleSided) {
    Material plain{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    // Turned half a turn, the quad shows its back to the camera.
    const glm::mat4 turned =
        glm::rotate(glm::translate(glm::mat4(1), {0, 0, 3}), glm::pi<float>(), glm::vec3(0, 1, 0));
    items_ = {{quad_, &plain, turned}};
    ExpectColor(Draw(), kWidth / 2, kHeight / 2, {0, 0, 0});
    plain.doubleSided = true;
    ExpectColor(Draw(), kWidth / 2, kHeight / 2, {1, 1, 1});
}

TEST_F(GlRendererTest, FogFadesTowardsItsColourWithDistance) {
    const Material white{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    items_ = {{box_, &white, BoxFacing(0, 0, 10, 4)}};
    camera_.params.fog.mode = FogMode::Linear;
    camera_.params.fog.color = {0.0f, 0.2f, 0.4f};
    camera_.params.fog.start = 0;
    camera_.params.fog.end = 20;
    ExpectColor(Draw(), kWidth / 2, kHeight / 2,
                glm::mix(glm::vec3(0.0f, 0.2f, 0.4f), glm::vec3(1), 0.5f));
    camera_.params.fog = Fog::Reaching({0, 0, 0}, 0.9f, 10.0f);
    ExpectColor(Draw(), kWidth / 2, kHeight / 2, glm::vec3(0.1f));
}

TEST_F(GlRendererTest, RepeatedMeshAndMaterialIsOneInstancedDraw) {
    const Material green{{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, false};
    const Material other = green;
    for (const float x : {-3.0f, 0.0f, 3.0f}) {
        items_.push_back({box_, &green, BoxFacing(x, 0, 8)});
    }
    items_.push_back({box_, &other, BoxFacing(0, 3, 8)});
    const Image image = Draw();
    EXPECT_EQ(renderer_->LastFrameStats().drawCalls, 2);
    for (const float x : {-3.0f, 0.0f, 3.0f}) {
        const glm::ivec2 p = glm::ivec2(WorldToScreenPoint(camera_, {kWidth, kHeight}, {x, 0, 8}));
        ExpectColor(image, p.x, p.y, {0, 1, 0});
    }
}

TEST_F(GlRendererTest, CamerasDrawByDepthInTheirViewportsAndLayers) {
    const Material white{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    std::vector<CameraView> cameras(2);
    // Listed first but deeper: drawn second, on the right half, seeing only layer 5.
    cameras[0].params.depth = 1;
    cameras[0].params.viewport = {0.5f, 0.0f, 0.5f, 1.0f};
    cameras[0].params.clearColor = {0, 1, 0, 1};
    cameras[0].params.layerMask = 1u << 5;
    cameras[1].params.clearColor = {0, 0, 1, 1};
    cameras[1].params.layerMask = 1u << 0;
    items_ = {{box_, &white, BoxFacing(0, 0, 3, 0.5f), 5}};
    const Image image = Draw(cameras);
    ExpectColor(image, 10, kHeight / 2, {0, 0, 1});
    ExpectColor(image, kWidth / 4 * 3 + 8, 10, {0, 1, 0});
    ExpectColor(image, kWidth / 4 * 3, kHeight / 2, {1, 1, 1}); // the box, centred in its view
    ExpectColor(image, kWidth / 2 - 4, kHeight / 2, {0, 0, 1}); // the wide camera skips layer 5

    // A depth-only camera on top keeps the picture below it.
    cameras[0].params.clearMode = ClearMode::DepthOnly;
    const Image overlay = Draw(cameras);
    ExpectColor(overlay, kWidth / 4 * 3 + 8, 10, {0, 0, 1});
    ExpectColor(overlay, kWidth / 4 * 3, kHeight / 2, {1, 1, 1});
}

TEST_F(GlRendererTest, TexturesKeepTheirTopRowAtTheTop) {
    Image checker;
    checker.width = 2;
    checker.height = 2;
    checker.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureHandle texture = renderer_->CreateTexture(checker);
    ASSERT_TRUE(texture);
    Material pictured{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    pictured.texture = texture;
    // A quad filling the view at distance 1 (60 degrees: 1.15 high, 1.54 wide).
    items_ = {
        {quad_, &pictured, glm::scale(glm::translate(glm::mat4(1), {0, 0, 1}), {1.6f, 1.2f, 1})}};
    const Image image = Draw();
    ExpectColor(image, 20, kHeight - 20, {1, 0, 0});          // top-left
    ExpectColor(image, kWidth - 20, kHeight - 20, {0, 1, 0}); // top-right
    ExpectColor(image, 20, 20, {0, 0, 1});                    // bottom-left
    ExpectColor(image, kWidth - 20, 20, {1, 1, 1});           // bottom-right
    renderer_->DestroyTexture(texture);
    ExpectColor(Draw(), 20, 20, {1, 1, 1}); // a freed texture draws as plain colour
}

TEST_F(GlRendererTest, CaptureSavesWhatWasDrawn) {
    const Material white{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    items_ = {{box_, &white, BoxFacing(0, 0, 5)}};
    camera_.params.clearColor = {0.5f, 0.0f, 0.25f, 1.0f};
    const Image image = Draw();
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("render-capture-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(SavePng(image, path.string()));
    Image loaded;
    ASSERT_TRUE(LoadImageFile(path.string(), loaded));
    std::filesystem::remove(path);
    EXPECT_EQ(loaded.rgba, image.rgba);
    ExpectColor(loaded, 1, 1, {0.5f, 0.0f, 0.25f});
    ExpectColor(loaded, kWidth / 2, kHeight / 2, {1, 1, 1});
}

} // namespace
} // namespace platform
