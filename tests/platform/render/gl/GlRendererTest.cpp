// Pixel tests of the OpenGL renderer. They need a display (run them under xvfb-run -a) and
// fail, saying so, when none can be opened.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "common/OneProgramShading.h"
#include "platform/log/Log.h"
#include "platform/render/Capture.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/GlContextKind.h"
#include "platform/render/gl/GlOffscreenContext.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/GlRenderer.h"

namespace platform {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// One hidden window and GL 3.3 core context for each suite.
class GlRendererTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        noContextReason_.clear();
        context_ = GlOffscreenContext::Open(kWidth, kHeight, noContextReason_).release();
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
        if (!noContextReason_.empty()) {
            FAIL() << noContextReason_ << "; tools/test.sh runs these under a virtual display";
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
    static inline std::string noContextReason_;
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

// A tint is the picture with a translucent image laid over it: the clear colour, lit and
// fogged surfaces and a transparent one blended over them all come out as
// picture * (1 - a) + colour * a.
TEST_F(GlRendererTest, ATintIsThePictureUnderATranslucentImage) {
    const Material red{{0.9f, 0.2f, 0.1f, 1.0f}};
    const Material veil{{0.1f, 0.8f, 0.9f, 0.5f}, 0.0f, false, true};
    items_ = {{box_, &red, BoxFacing(-1.0f, 0, 6, 2)},
              {quad_, &veil, glm::scale(glm::translate(glm::mat4(1), {0.5f, 0, 4}), glm::vec3(2))}};
    camera_.params.clearColor = {0.3f, 0.5f, 0.7f, 1.0f};
    camera_.params.fog.mode = FogMode::ExponentialSquared;
    camera_.params.fog.color = {0.1f, 0.1f, 0.2f};
    camera_.params.fog.density = 0.08f;
    const Image plain = Draw();
    const glm::vec3 colour(0.043f, 0.059f, 0.102f);
    const float a = 0.5f;
    renderer_->Render({{kWidth, kHeight},
                       std::span<const CameraView>(&camera_, 1),
                       items_,
                       lighting_,
                       glm::vec4(colour * a, 1.0f - a)});
    Image tinted;
    ASSERT_TRUE(renderer_->ReadPixels(tinted));
    ASSERT_EQ(tinted.rgba.size(), plain.rgba.size());
    int worst = 0;
    for (std::size_t i = 0; i < plain.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            const float want = plain.rgba[i + c] * (1.0f - a) + colour[c] * a * 255.0f;
            worst = std::max(worst, static_cast<int>(std::abs(tinted.rgba[i + c] - want) + 0.5f));
        }
    }
    EXPECT_LE(worst, 1) << "largest difference from the image laid over, in levels";
    ExpectColor(Draw(), 0, 0, {0.3f, 0.5f, 0.7f}, 1); // the next frame without a tint is plain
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

// Programs are built at their first use and none ahead: a renderer just made holds none,
// and a frame of one kind of surface under fog builds that kind alone.
TEST_F(GlRendererTest, BuildsOnlyTheProgramsItDrawsWith) {
    auto renderer = GlRenderer::Create();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Shading().ProgramCount(), 0);
    const MeshHandle box = renderer->CreateMesh(BuildBox());
    const Material white{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    const std::vector<DrawItem> items = {{box, &white, BoxFacing(0, 0, 10, 4)}};
    camera_.params.fog = Fog::Reaching({0, 0, 0}, 0.9f, 10.0f);
    renderer->Render(
        {{kWidth, kHeight}, std::span<const CameraView>(&camera_, 1), items, lighting_});
    EXPECT_EQ(renderer->Shading().ProgramCount(), 1);
}

// Every kind of surface (lit flat and smooth, rim, two-sided seen from behind, textured lit
// and unlit, unlit brighter than the screen, transparent) under each fog formula looks as it
// did when one program drew them all, branching per pixel.
class GlShadingKindsTest : public GlRendererTest, public testing::WithParamInterface<FogMode> {};

TEST_P(GlShadingKindsTest, EachKindIsThePictureTheSingleProgramDraws) {
    const MeshHandle sphere = renderer_->CreateMesh(BuildSphere());
    Image checker;
    checker.width = 2;
    checker.height = 2;
    checker.rgba = {255, 40, 0, 255, 0, 255, 90, 255, 30, 0, 255, 200, 255, 255, 255, 255};
    const TextureHandle texture = renderer_->CreateTexture(checker);
    ASSERT_TRUE(texture);
    Material rimmed{{0.15f, 0.2f, 0.3f, 1.0f}};
    rimmed.rim = {0.3f, 0.7f, 1.0f, 0.9f};
    Material smooth{{0.9f, 0.5f, 0.2f, 1.0f}, 0.3f};
    smooth.doubleSided = true;
    const Material hot{{1.0f, 0.62f, 0.11f, 1.0f}, 1.0f};
    Material back{{0.3f, 0.9f, 0.4f, 1.0f}, 0.1f};
    back.doubleSided = true;
    Material pictured{{1.0f, 0.9f, 0.8f, 1.0f}, 0.2f};
    pictured.texture = texture;
    Material backdrop{{0.8f, 0.8f, 1.0f, 1.0f}, 0.0f, false};
    backdrop.texture = texture;
    const Material bright{{2.0f, 1.0f, 0.5f, 1.0f}, 0.0f, false};
    const Material veil{{0.9f, 0.9f, 1.0f, 0.4f}, 0.0f, true, true};
    const auto place = [](glm::vec3 p, float size) {
        return glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(size));
    };
    const glm::mat4 turned = glm::rotate(place({-1.6f, -0.9f, 4.5f}, 1.2f), glm::pi<float>(),
                                         glm::vec3(0.2f, 1.0f, 0.0f));
    items_ = {{sphere, &rimmed, place({-1.3f, 0.7f, 5.0f}, 1.6f)},
              {sphere, &smooth, place({1.3f, 0.7f, 5.5f}, 1.6f)},
              {box_, &hot, glm::rotate(place({0.0f, -0.7f, 6.0f}, 1.0f), 0.6f,
                                      glm::vec3(1.0f, 1.0f, 0.0f))},
              {quad_, &back, turned},
              {box_, &pictured, glm::rotate(place({1.6f, -1.0f, 5.0f}, 1.0f), 0.5f,
                                           glm::vec3(0.0f, 1.0f, 0.3f))},
              {box_, &bright, place({0.0f, 1.5f, 7.0f}, 0.8f)},
              {quad_, &backdrop, place({0.0f, 0.0f, 12.0f}, 14.0f)},
              {quad_, &veil, place({0.6f, 0.0f, 3.5f}, 1.2f)}};
    lighting_.keyDirection = glm::normalize(glm::vec3(0.3f, -0.5f, 0.8f));
    camera_.params.clearColor = {0.05f, 0.1f, 0.2f, 1.0f};
    camera_.params.fog = {GetParam(), {0.05f, 0.1f, 0.2f}, 1.0f, 14.0f, 0.1f};

    const Image now = Draw();
    auto reference = std::make_unique<testing_support::OneProgramShading>();
    ASSERT_TRUE(reference->Init());
    auto own = renderer_->SwapShading(std::move(reference));
    const Image before = Draw();
    renderer_->SwapShading(std::move(own));
    renderer_->DestroyTexture(texture);
    renderer_->DestroyMesh(sphere);

    int worst = 0;
    int shown = 0;
    for (std::size_t i = 0; i < now.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(int(now.rgba[i + c]) - int(before.rgba[i + c])));
        }
        shown += before.rgba[i + 2] != 51 ? 1 : 0; // not the clear colour's blue
    }
    EXPECT_LE(worst, 2) << "largest difference of a channel";
    EXPECT_GT(shown, kWidth * kHeight / 2) << "the surfaces cover most of the picture";
}

INSTANTIATE_TEST_SUITE_P(Fog, GlShadingKindsTest,
                         testing::Values(FogMode::Off, FogMode::Linear, FogMode::Exponential,
                                         FogMode::ExponentialSquared));

// What cannot be seen is not drawn: the picture under an opaque tint is its colour, and a
// camera wholly under a later camera's colour clear leaves nothing, so neither draws a surface.
TEST_F(GlRendererTest, AnOpaqueTintOrALaterClearDrawsNothingUnderIt) {
    const Material red{{0.9f, 0.2f, 0.1f, 1.0f}};
    items_ = {{box_, &red, BoxFacing(0, 0, 6, 2)}};
    camera_.params.clearColor = {0.3f, 0.5f, 0.7f, 1.0f};
    const glm::vec3 colour(0.043f, 0.059f, 0.102f);
    renderer_->Render({{kWidth, kHeight},
                       std::span<const CameraView>(&camera_, 1),
                       items_,
                       lighting_,
                       glm::vec4(colour, 0.0f)});
    Image tinted;
    ASSERT_TRUE(renderer_->ReadPixels(tinted));
    EXPECT_EQ(renderer_->LastFrameStats().drawCalls, 0);
    ExpectColor(tinted, kWidth / 2, kHeight / 2, colour, 1); // where the box is
    ExpectColor(tinted, 0, 0, colour, 1);

    std::vector<CameraView> cameras{camera_, camera_};
    cameras[1].params.depth = 1;
    cameras[1].params.layerMask = 0; // a stage of its own, seeing nothing of the first's
    cameras[1].params.clearColor = {0, 1, 0, 1};
    struct Case {
        glm::vec4 viewport;
        ClearMode clear;
        int draws;
    };
    for (const Case& c : {Case{{0, 0, 1, 1}, ClearMode::Color, 0},
                          Case{{0, 0, 0.5f, 1}, ClearMode::Color, 1},
                          Case{{0, 0, 1, 1}, ClearMode::DepthOnly, 1}}) {
        cameras[1].params.viewport = c.viewport;
        cameras[1].params.clearMode = c.clear;
        const Image image = Draw(cameras);
        EXPECT_EQ(renderer_->LastFrameStats().drawCalls, c.draws);
        ExpectColor(image, kWidth - 1, kHeight - 1,
                    c.viewport.z < 1 || c.clear != ClearMode::Color ? glm::vec3(0.3f, 0.5f, 0.7f)
                                                                    : glm::vec3(0, 1, 0));
    }
}

// Overdraw as the benchmarks measure it: a wall over the whole view hides a second one behind
// it, so the opaque pass lets each pixel through once (drawn front to back, whatever the
// frame's order); a small glass box in front counts in the transparent pass alone.
TEST_F(GlRendererTest, CountsTheSamplesEachPassLetsThroughTheDepthTest) {
    const bool es = gl::ContextKindFromEnvironment() == gl::ContextKind::Es;
    ASSERT_EQ(renderer_->CountSamples(true), !es);
    if (es) {
        // GLES only tells whether any sample passed: the renderer refuses and counts nothing.
        Draw();
        EXPECT_EQ(renderer_->LastPassSamples().opaque, 0u);
        EXPECT_EQ(renderer_->LastPassSamples().transparent, 0u);
        return;
    }
    const Material white{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    Material glass{{1.0f, 1.0f, 1.0f, 0.5f}, 0.0f, false};
    glass.transparent = true;
    items_ = {{box_, &white, BoxFacing(0, 0, 30, 100)},
              {box_, &white, BoxFacing(0, 0, 10, 100)},
              {box_, &glass, BoxFacing(0, 0, 5, 1)}};
    Draw();
    const std::uint64_t pixels = std::uint64_t{kWidth} * kHeight;
    const GlRenderer::PassSamples counted = renderer_->LastPassSamples();
    EXPECT_EQ(counted.opaque, pixels) << "the far wall is hidden by the near one drawn first";
    EXPECT_GT(counted.transparent, 0u);
    EXPECT_LT(counted.transparent, pixels / 4);
    Draw();
    EXPECT_EQ(renderer_->LastPassSamples().opaque, pixels) << "a frame's count, not a sum";
    renderer_->CountSamples(false);
    Draw();
    EXPECT_EQ(renderer_->LastPassSamples().opaque, 0u) << "counting is off";
    EXPECT_EQ(renderer_->LastPassSamples().transparent, 0u);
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

// A depth-only camera that shows nothing leaves its clear owed; a later camera that draws
// without clearing must still find the depth cleared: the far red box shows over the near
// white one. Between them, cameras that show nothing over only a part of the screen: their
// clears do not cover the owed one.
struct OwedClearCase {
    const char* name;
    std::vector<std::pair<ClearMode, glm::vec4>> between; // clear and viewport, drawing nothing
};

void PrintTo(const OwedClearCase& c, std::ostream* os) {
    *os << c.name;
}

class GlOwedClearTest : public GlRendererTest, public testing::WithParamInterface<OwedClearCase> {};

TEST_P(GlOwedClearTest, ALaterCameraThatDoesNotClearFindsTheDepthCleared) {
    const Material white{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    const Material red{{1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, false};
    std::vector<CameraView> cameras(2);
    cameras[0].params.layerMask = 1u << 0;
    cameras[1].params.clearMode = ClearMode::DepthOnly;
    cameras[1].params.layerMask = 1u << 6; // nothing there
    for (const auto& [clear, viewport] : GetParam().between) {
        CameraView& c = cameras.emplace_back();
        c.params.clearMode = clear;
        c.params.viewport = viewport;
        c.params.layerMask = 1u << 6;
    }
    CameraView& last = cameras.emplace_back();
    last.params.clearMode = ClearMode::Nothing;
    last.params.layerMask = 1u << 5;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        cameras[i].params.depth = static_cast<int>(i);
    }
    items_ = {{box_, &white, BoxFacing(0, 0, 3, 1.0f), 0},
              {box_, &red, BoxFacing(0, 0, 6, 2.0f), 5}};
    for (int frame = 0; frame < 2; ++frame) { // the second on a depth buffer left as it was
        const Image image = Draw(cameras);
        ExpectColor(image, kWidth / 2, kHeight / 2, {1, 0, 0}, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Between, GlOwedClearTest,
    testing::Values(OwedClearCase{"Nothing", {}},
                    OwedClearCase{"ADepthClearOfTheLeftQuarter",
                                  {{ClearMode::DepthOnly, {0.0f, 0.0f, 0.25f, 1.0f}}}},
                    OwedClearCase{"AColourClearOfTheLeftQuarter",
                                  {{ClearMode::Color, {0.0f, 0.0f, 0.25f, 1.0f}}}}),
    [](const testing::TestParamInfo<OwedClearCase>& p) { return std::string(p.param.name); });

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

// Three flat areas from three cameras' clear colours: red everywhere, a green strip down the
// right quarter and a blue block in the top-left, so orientation and averaging both show.
std::vector<CameraView> ColourAreas() {
    std::vector<CameraView> cameras(3);
    cameras[0].params.clearColor = {1, 0, 0, 1};
    cameras[1].params.depth = 1;
    cameras[1].params.viewport = {0.75f, 0.0f, 0.25f, 1.0f};
    cameras[1].params.clearColor = {0, 1, 0, 1};
    cameras[2].params.depth = 2;
    cameras[2].params.viewport = {0.0f, 0.5f, 0.25f, 0.5f};
    cameras[2].params.clearColor = {0, 0, 1, 1};
    return cameras;
}

// The same image with the alpha bytes dropped, for comparing against RGB textures.
std::vector<std::uint8_t> Rgb(const Image& image) {
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   image.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    return rgb;
}

TEST_F(GlRendererTest, ScreenTextureHoldsTheFrameWithItsMipmaps) {
    const std::vector<CameraView> cameras = ColourAreas();
    const Image screen = Draw(cameras);
    Image pixels;
    const TextureHandle texture = renderer_->CaptureScreenTexture(pixels);
    ASSERT_TRUE(texture);
    EXPECT_EQ(pixels.rgba, screen.rgba);

    Image level;
    ASSERT_TRUE(renderer_->ReadTexture(texture, 0, level));
    ASSERT_EQ(level.width, kWidth);
    EXPECT_EQ(Rgb(level), Rgb(screen));
    // Level 1 is half the size with the areas where they were.
    ASSERT_TRUE(renderer_->ReadTexture(texture, 1, level));
    ASSERT_EQ(level.width, kWidth / 2);
    ASSERT_EQ(level.height, kHeight / 2);
    ExpectColor(level, 2, level.height - 3, {0, 0, 1});
    ExpectColor(level, 2, 2, {1, 0, 0});
    ExpectColor(level, level.width - 3, 2, {0, 1, 0});
    // The last level, 1 x 1 for 160 x 120, averages the three areas by their shares of the
    // screen (5/8 red, 1/4 green, 1/8 blue); the halving of odd sizes on the way is
    // approximate, hence the tolerance.
    ASSERT_TRUE(renderer_->ReadTexture(texture, 7, level));
    ASSERT_EQ(level.width, 1);
    ASSERT_EQ(level.height, 1);
    ExpectColor(level, 0, 0, {0.625f, 0.25f, 0.125f}, 30);
    LogCapture log;
    EXPECT_FALSE(renderer_->ReadTexture(texture, 8, level));
    EXPECT_TRUE(log.Contains("has no mipmap level 8", LogLevel::Error));

    // Drawn on a quad filling the next frame, the capture shows the right way up.
    Material pictured{{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false};
    pictured.texture = texture;
    items_ = {
        {quad_, &pictured, glm::scale(glm::translate(glm::mat4(1), {0, 0, 1}), {1.6f, 1.2f, 1})}};
    const Image redrawn = Draw();
    ExpectColor(redrawn, 20, kHeight - 20, {0, 0, 1});
    ExpectColor(redrawn, 20, 20, {1, 0, 0});
    ExpectColor(redrawn, kWidth / 2, kHeight - 20, {1, 0, 0});
    ExpectColor(redrawn, kWidth - 10, kHeight / 2, {0, 1, 0});
    renderer_->DestroyTexture(texture);
    EXPECT_FALSE(renderer_->ReadTexture(texture, 0, level));
}

// Lit and transparent shapes, fog and two viewports: everything the multiplier must scale.
class GlOffscreenTest : public GlRendererTest {
protected:
    void SetUp() override {
        GlRendererTest::SetUp();
        cameras_.resize(2);
        cameras_[0].params.clearColor = {0.1f, 0.2f, 0.3f, 1};
        cameras_[0].params.fog = Fog::Reaching({0.1f, 0.2f, 0.3f}, 0.5f, 20.0f);
        cameras_[1].params.depth = 1;
        cameras_[1].params.viewport = {0.6f, 0.6f, 0.4f, 0.4f};
        cameras_[1].params.clearColor = {0.9f, 0.9f, 0.2f, 1};
        items_ = {{box_, &orange_, BoxFacing(-1, 0, 5, 2)},
                  {box_, &orange_, BoxFacing(1.5f, -0.5f, 12, 3)},
                  {quad_, &veil_, glm::scale(glm::translate(glm::mat4(1), {0, 0, 4}), {2, 1, 1})}};
    }

    FrameDesc Frame() const { return {{kWidth, kHeight}, cameras_, items_, lighting_}; }

    // The share of pixels where the 2 x 2 average of big differs from small by more than a
    // few levels; only edges of shapes may differ, where a pixel of small is partly covered.
    static double MismatchedShare(const Image& small, const Image& big) {
        int mismatched = 0;
        for (int y = 0; y < small.height; ++y) {
            for (int x = 0; x < small.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int sum = big.Pixel(2 * x, 2 * y)[c] + big.Pixel(2 * x + 1, 2 * y)[c] +
                                    big.Pixel(2 * x, 2 * y + 1)[c] +
                                    big.Pixel(2 * x + 1, 2 * y + 1)[c];
                    if (std::abs(sum / 4 - small.Pixel(x, y)[c]) > 6) {
                        ++mismatched;
                        break;
                    }
                }
            }
        }
        return static_cast<double>(mismatched) / (small.width * small.height);
    }

    std::vector<CameraView> cameras_;
    Material orange_{{0.8f, 0.4f, 0.2f, 1.0f}};
    Material veil_{{0.2f, 0.8f, 1.0f, 0.5f}, 0.0f, false, true};
};

TEST_F(GlOffscreenTest, TwiceTheSizeShowsTheSamePictureAndLeavesTheScreenAlone) {
    const Image screen = Draw(cameras_);
    const FrameStats stats = renderer_->LastFrameStats();
    Image big;
    ASSERT_TRUE(renderer_->RenderToImage(Frame(), 2, big));
    ASSERT_EQ(big.width, 2 * kWidth);
    ASSERT_EQ(big.height, 2 * kHeight);
    EXPECT_LT(MismatchedShare(screen, big), 0.03);
    // Away from edges the colours agree outright: the near box, the veil, the small view.
    ExpectColor(big, kWidth, kHeight, glm::vec3(At(screen, kWidth / 2, kHeight / 2)) / 255.0f);
    ExpectColor(big, 2 * kWidth - 6, 2 * kHeight - 6,
                glm::vec3(At(screen, kWidth - 3, kHeight - 3)) / 255.0f);
    ExpectColor(big, 40, 20, glm::vec3(At(screen, 20, 10)) / 255.0f);

    Image after;
    ASSERT_TRUE(renderer_->ReadPixels(after));
    EXPECT_EQ(after.rgba, screen.rgba);
    EXPECT_EQ(renderer_->LastFrameStats().drawCalls, stats.drawCalls);
    // The next on-screen frame draws where it should, at the window's size.
    EXPECT_EQ(Draw(cameras_).rgba, screen.rgba);
}

TEST_F(GlOffscreenTest, AtMultiplierOneOrBelowItIsTheScreenFrameExactly) {
    const Image screen = Draw(cameras_);
    for (const int multiplier : {1, 0}) {
        Image same;
        ASSERT_TRUE(renderer_->RenderToImage(Frame(), multiplier, same));
        EXPECT_EQ(same.width, kWidth);
        EXPECT_EQ(same.rgba, screen.rgba) << "multiplier " << multiplier;
    }
    LogCapture log;
    Image none;
    EXPECT_FALSE(renderer_->RenderToImage({{0, 0}, cameras_, items_, lighting_}, 2, none));
    EXPECT_TRUE(log.Contains("no size", LogLevel::Error));
}

TEST_F(GlOffscreenTest, TheLimitIsTheDevicesAndCaptureToFileWritesTheBigPicture) {
    const glm::ivec2 limit = renderer_->MaxOffscreenSize();
    EXPECT_GE(limit.x, 2048); // both GL 3.3 and GLES 3.0 promise at least this
    EXPECT_GE(limit.y, 2048);
    Draw(cameras_);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("render-capture-x3-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(CaptureToFile(*renderer_, Frame(), path.string(), 3));
    Image loaded;
    ASSERT_TRUE(LoadImageFile(path.string(), loaded));
    std::filesystem::remove(path);
    EXPECT_EQ(loaded.width, 3 * kWidth);
    EXPECT_EQ(loaded.height, 3 * kHeight);
    Image big;
    ASSERT_TRUE(renderer_->RenderToImage(Frame(), 3, big));
    EXPECT_EQ(loaded.rgba, big.rgba);
}

// Pixels along the slanted edges that are neither the background (red 0) nor the face
// (unlit, red 204): only smooth edges make them.
int BlendedEdgePixels(const Image& image) {
    int blended = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        blended += (image.rgba[i] > 20 && image.rgba[i] < 180) ? 1 : 0;
    }
    return blended;
}

TEST_F(GlRendererTest, SmoothEdgesFromTheSecondFrameOnAndNeverInCaptures) {
    // A renderer of its own, so that its first frame is really its first.
    auto renderer = GlRenderer::Create();
    ASSERT_NE(renderer, nullptr);
    const MeshHandle box = renderer->CreateMesh(BuildBox());
    const Material face{{0.8f, 0.4f, 0.2f, 1.0f}, 0.0f, false};
    const glm::mat4 slanted = glm::rotate(BoxFacing(0, 0, 5, 2.0f), 0.5f, glm::vec3(0, 0, 1));
    const std::vector<DrawItem> items = {{box, &face, slanted}};
    const FrameDesc frame{{kWidth, kHeight}, std::span<const CameraView>(&camera_, 1), items,
                          lighting_};
    auto shown = [&](bool finish) {
        renderer->Render(frame);
        if (finish) {
            renderer->FinishFrame();
        }
        Image image;
        EXPECT_TRUE(renderer->ReadPixels(image));
        return BlendedEdgePixels(image);
    };
    EXPECT_EQ(renderer->Samples(), 0);
    renderer->SetSamples(4);
    ASSERT_EQ(renderer->Samples(), 4);
    EXPECT_LT(shown(true), 5) << "the first frame is drawn without waiting for a multisampled one";
    EXPECT_GT(shown(true), 40) << "from the second frame on the edges are smooth";
    EXPECT_GT(shown(false), 40) << "ReadPixels resolves a frame not yet finished";

    Image capture;
    ASSERT_TRUE(renderer->RenderToImage(frame, 1, capture));
    EXPECT_LT(BlendedEdgePixels(capture), 5);
    EXPECT_GT(shown(true), 40) << "a capture leaves the on-screen frames smooth";

    renderer->SetSamples(0);
    EXPECT_LT(shown(true), 5);

    // More than 8 is taken as 8, and more than the device offers as its most.
    renderer->SetSamples(64);
    EXPECT_GE(renderer->Samples(), 4); // GL 3.3 and GLES 3.0 both offer at least 4
    EXPECT_LE(renderer->Samples(), 8);
    renderer->SetSamples(3);
    EXPECT_EQ(renderer->Samples(), 2);
    EXPECT_GE(shown(true), 0);
}


// A program is built with one status asked while all goes well; when the link fails, the log
// still names the step that failed, and every shader that did not compile.
TEST_F(GlRendererTest, BuildProgramNamesWhatFailed) {
    constexpr const char* kVertex = "in vec3 p; out vec2 uv; void main() { uv = p.xy; "
                                    "gl_Position = vec4(p, 1.0); }";
    constexpr const char* kFragment = "precision mediump float; in vec2 uv; out vec4 c; "
                                      "void main() { c = vec4(uv, 0.0, 1.0); }";
    constexpr const char* kBroken = "void main() { this is not GLSL; }";
    // Takes as a vec3 what the vertex stage gives as a vec2: each compiles, the link fails.
    constexpr const char* kMismatched = "precision mediump float; in vec3 uv; out vec4 c; "
                                        "void main() { c = vec4(uv, 1.0); }";
    struct Case {
        const char* vertex;
        const char* fragment;
        bool builds;
        int compileErrors;
        bool linkError;
    };
    const Case cases[] = {
        {kVertex, kFragment, true, 0, false}, {kBroken, kFragment, false, 1, false},
        {kVertex, kBroken, false, 1, false},  {kBroken, kBroken, false, 2, false},
        {kVertex, kMismatched, false, 0, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::uint32_t program = gl::BuildProgram(c.vertex, c.fragment, "probe");
        int compileErrors = 0;
        bool linkError = false;
        for (const auto& line : log.Lines()) {
            compileErrors += line.text.find("probe: shader does not compile") == 0 ? 1 : 0;
            linkError = linkError || line.text.find("probe: shader program does not link") == 0;
        }
        EXPECT_EQ(program != 0, c.builds) << c.vertex << " / " << c.fragment;
        EXPECT_EQ(compileErrors, c.compileErrors) << c.vertex << " / " << c.fragment;
        EXPECT_EQ(linkError, c.linkError) << c.vertex << " / " << c.fragment;
        if (program != 0) {
            glDeleteProgram(program);
        }
    }
}

} // namespace
} // namespace platform
