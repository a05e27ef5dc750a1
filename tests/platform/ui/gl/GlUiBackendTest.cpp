// Pixel tests of the UI's OpenGL backend: a rounded button with a label and a ring with half
// a radial fill, drawn into a hidden window. They need a display (run them under
// xvfb-run -a) and fail, saying so, when none can be opened.

#include "common/Probe.h"
#include "common/CaseName.h"

#include "platform/render/gl/GlOffscreenContext.h"
#include "platform/scene/SceneLoader.h"
#include "platform/screen/Screen.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gl/GlUiBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480; // 0.625 pixels per reference unit

// A black backdrop, the interface's button (dark fill at 85 %, 2-unit accent outline, white
// bold label) left of centre, and a green ring with half a clockwise radial fill from the top.
constexpr const char* kScene =
    R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Backdrop", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
        "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"color": [0, 0, 0]}}]},
    {"name": "Play", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [-150, 100, 0], "sizeDelta": [300, 80, 0]}},
        {"type": "Image", "fields": {"shape": "ROUNDED", "cornerRadius": 16,
            "color": [0.0627, 0.0941, 0.1569], "alpha": 0.85,
            "outlineColor": [0, 0.898, 1], "outlineWidth": 2}}],
     "children": [{"name": "Label", "components": [
        {"type": "UiRect", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}},
        {"type": "Text", "fields": {"text": "Play", "fontSize": 34, "bold": true,
                                     "alignment": "MIDDLE_CENTER"}}]}]},
    {"name": "Timer", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [200, 0, 0], "sizeDelta": [200, 200, 0]}},
        {"type": "Image", "fields": {"shape": "RING", "ringThickness": 24, "color": [0.24, 1, 0.56],
            "fillMethod": "RADIAL", "fillAmount": 0.5, "fillOrigin": "TOP", "fillClockwise": true}}]}
]}]})";

class GlUiBackendTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        noContextReason_.clear();
        context_ = GlOffscreenContext::Open(kWidth, kHeight, noContextReason_).release();
        if (context_ != nullptr) {
            backend_ = GlUiBackend::Create().release();
        }
    }

    static void TearDownTestSuite() {
        delete backend_; // needs its context still current
        backend_ = nullptr;
        delete context_;
        context_ = nullptr;
    }

    void SetUp() override {
        if (!noContextReason_.empty()) {
            FAIL() << noContextReason_ << "; tools/test.sh runs these under a virtual display";
        }
        ASSERT_NE(backend_, nullptr) << "the backend did not start, see the log";
        savedSize_ = {Screen::Width(), Screen::Height()};
        Screen::SetSize(kWidth, kHeight);
        testing_support::RegisterTestTypes();
        RegisterUiTypes(TypeRegistry::Instance());
    }

    void TearDown() override {
        if (noContextReason_.empty()) {
            Screen::SetSize(savedSize_.x, savedSize_.y);
        }
    }

    // Builds the scene, draws one frame and reads it back.
    Image Draw(const char* json) {
        World world;
        UiSystem ui(world, *backend_);
        world.AddSystem(&ui);
        SceneLoader loader("unused");
        std::string error;
        EXPECT_TRUE(loader.BuildSceneText(world, json, "scenes/Pixels.json", error)) << error;
        world.Frame(1.0f / 60.0f);
        world.RemoveSystem(&ui);
        Image image;
        EXPECT_TRUE(ReadFramebuffer({kWidth, kHeight}, image));
        return image;
    }

    // The pixel at (x, y) counted from the bottom-left, like the UI's pixel rects.
    static glm::ivec3 At(const Image& image, int x, int y) {
        const std::uint8_t* p = image.Pixel(x, image.height - 1 - y);
        return {p[0], p[1], p[2]};
    }

    static std::string noContextReason_;
    static GlOffscreenContext* context_;
    static GlUiBackend* backend_;
    glm::ivec2 savedSize_{0};
};

std::string GlUiBackendTest::noContextReason_;
GlOffscreenContext* GlUiBackendTest::context_ = nullptr;
GlUiBackend* GlUiBackendTest::backend_ = nullptr;

void ExpectNear(glm::ivec3 got, glm::ivec3 want, int tolerance, const char* what) {
    EXPECT_LE(std::abs(got.x - want.x), tolerance) << what << ": r " << got.x << " vs " << want.x;
    EXPECT_LE(std::abs(got.y - want.y), tolerance) << what << ": g " << got.y << " vs " << want.y;
    EXPECT_LE(std::abs(got.z - want.z), tolerance) << what << ": b " << got.z << " vs " << want.z;
}

// Button rect in pixels: (132.5, 277.5) to (320, 327.5); corner radius 10 px; outline 1.25 px.
TEST_F(GlUiBackendTest, RoundedButtonWithOutlineAndLabel) {
    const Image image = Draw(kScene);
    ExpectNear(At(image, 145, 302), {14, 20, 34}, 3, "dark fill at 85 % over black");
    const glm::ivec3 edge = At(image, 133, 302);
    EXPECT_GT(edge.y, 120) << "accent outline on the left edge";
    EXPECT_GT(edge.z, 140);
    EXPECT_LT(edge.x, 40);
    ExpectNear(At(image, 133, 278), {0, 0, 0}, 2, "rounded corner left out");
    ExpectNear(At(image, 131, 302), {0, 0, 0}, 2, "outside the button");

    int white = 0;
    int dark = 0;
    for (int y = 290; y < 316; ++y) {
        for (int x = 180; x < 272; ++x) {
            const glm::ivec3 p = At(image, x, y);
            white += p.x > 230 && p.y > 230 && p.z > 230 ? 1 : 0;
            dark += p.x < 30 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 150) << "the white label \"Play\" in the middle";
    EXPECT_GT(dark, 800) << "with the fill around its letters";
}

// Ring centre (445, 240), outer radius 62.5 px, thickness 15 px; filled on the right half.
TEST_F(GlUiBackendTest, RingWithHalfARadialFillFromTheTopClockwise) {
    const Image image = Draw(kScene);
    const glm::ivec3 green{61, 255, 143};
    ExpectNear(At(image, 445 + 55, 240), green, 3, "right side of the ring is filled");
    ExpectNear(At(image, 445 + 39, 240 + 38), green, 3, "upper right too");
    ExpectNear(At(image, 445 + 39, 240 - 38), green, 3, "lower right too");
    ExpectNear(At(image, 445 - 55, 240), {0, 0, 0}, 2, "left half empty");
    ExpectNear(At(image, 445 - 39, 240 + 38), {0, 0, 0}, 2, "upper left empty");
    ExpectNear(At(image, 445, 240), {0, 0, 0}, 2, "the hole");
    ExpectNear(At(image, 445 + 70, 240), {0, 0, 0}, 2, "outside");

    // Smooth edges: the outer rim has in-between pixels, not a hard step.
    int between = 0;
    for (int x = 445 + 58; x < 445 + 66; ++x) {
        const int g = At(image, x, 240).y;
        between += g > 20 && g < 235 ? 1 : 0;
    }
    EXPECT_GE(between, 1);
}

struct RadialCase {
    const char* origin;
    bool clockwise;
    float amount;
    float originDegrees; // where the fill starts, anticlockwise from the right
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RadialCase& c, std::ostream* out) {
    *out << "origin " << skyreach_test::Shown(c.origin) << ", "
         << "clockwise " << skyreach_test::Shown(c.clockwise) << ", "
         << "amount " << skyreach_test::Shown(c.amount) << ", "
         << "originDegrees " << skyreach_test::Shown(c.originDegrees);
}

class GlRadialFillTest : public GlUiBackendTest, public testing::WithParamInterface<RadialCase> {};

// The fill's wedge, read at the middle of the ring every 15 degrees (away from its two edges):
// more or less than half a turn, either way round, from any side.
TEST_P(GlRadialFillTest, FillsTheWedgeFromItsOriginTheWayItTurns) {
    const RadialCase& c = GetParam();
    const std::string scene = std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Backdrop", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
        "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"color": [0, 0, 0]}}]},
    {"name": "Timer", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [200, 0, 0], "sizeDelta": [200, 200, 0]}},
        {"type": "Image", "fields": {"shape": "RING", "ringThickness": 24, "color": [0.24, 1, 0.56],
            "fillMethod": "RADIAL", "fillAmount": )") + std::to_string(c.amount) +
                              R"(, "fillOrigin": ")" + c.origin + R"(", "fillClockwise": )" +
                              (c.clockwise ? "true" : "false") + "}}]}]}]}";
    const Image image = Draw(scene.c_str());
    for (int step = 0; step < 24; ++step) {
        const float degrees = 15.0f * static_cast<float>(step) + 7.5f;
        // How far along the fill's own way round this point is, in turns.
        float along = (c.clockwise ? c.originDegrees - degrees : degrees - c.originDegrees) / 360.0f;
        along -= std::floor(along);
        if (std::abs(along - c.amount) < 0.03f || along < 0.03f || along > 0.97f) {
            continue; // too near an edge of the wedge
        }
        const float a = glm::radians(degrees);
        const int x = 445 + static_cast<int>(std::lround(55.0f * std::cos(a)));
        const int y = 240 + static_cast<int>(std::lround(55.0f * std::sin(a)));
        const bool filled = At(image, x, y).y > 128;
        EXPECT_EQ(filled, along < c.amount) << c.origin << " at " << degrees << " degrees";
    }
}

INSTANTIATE_TEST_SUITE_P(Wedges, GlRadialFillTest,
                         testing::Values(RadialCase{"TOP", true, 0.5f, 90.0f},
                                         RadialCase{"RIGHT", false, 0.75f, 0.0f},
                                         RadialCase{"BOTTOM", true, 0.25f, 270.0f},
                                         RadialCase{"LEFT", false, 0.9f, 180.0f},
                                         RadialCase{"TOP", false, 0.1f, 90.0f}));

// A soft shadow is the glyph blurred once into the atlas and drawn offset under the text:
// darker than the backdrop below and right of the letters, fading out without a hard edge.
TEST_F(GlUiBackendTest, SoftShadowsUnderTextFadeOut) {
    const char* scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Backdrop", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
        "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"color": [0.5, 0.5, 0.5]}}]},
    {"name": "Title", "components": [
        {"type": "UiRect", "fields": {"sizeDelta": [600, 200, 0]}},
        {"type": "Text", "fields": {"text": "I", "fontSize": 120, "bold": true, "shadow": true,
                                     "alignment": "MIDDLE_CENTER"}}]}]}]})";
    const Image image = Draw(scene);
    int shades = 0;
    int darkest = 255;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int r = At(image, x, y).x;
            darkest = std::min(darkest, r);
            shades += (r > darkest + 4 && r < 124) ? 1 : 0;
        }
    }
    EXPECT_LT(darkest, 100) << "the shadow darkens the grey backdrop";
    EXPECT_GT(shades, 20) << "through in-between shades, as a blur does";
}


// Boxes drawn with their flat insides cut out (UiBatches) look as they do drawn whole by the
// box shader: over stripes of colour, a translucent full-screen dimming layer, plain rects at
// fractional edges, rounded buttons with outlines, an outline alone, boxes over boxes, and
// boxes clipped by a mask that cuts through their inside and their rim.
TEST_F(GlUiBackendTest, BoxesCutIntoAFlatInsideAndARimLookAsDrawnWhole) {
    const char* scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Backdrop", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
        "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"shape": "RECTANGLE", "color": [0, 0, 0]}}]},
    {"name": "Red", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
        "anchorMax": [0.37, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"shape": "RECTANGLE", "color": [0.9, 0.2, 0.1]}}]},
    {"name": "Blue", "components": [{"type": "UiRect", "fields": {"anchorMin": [0.37, 0, 0],
        "anchorMax": [1, 0.61, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"shape": "RECTANGLE", "color": [0.1, 0.3, 0.95]}}]},
    {"name": "Dim", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
        "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"shape": "RECTANGLE", "color": [0.04, 0.06, 0.1], "alpha": 0.5}}]},
    {"name": "Plain", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [-333.3, 211.7, 0], "sizeDelta": [301.1, 77.7, 0]}},
        {"type": "Image", "fields": {"shape": "RECTANGLE", "color": [1, 1, 0.2], "alpha": 0.6}}]},
    {"name": "Framed", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [333.1, 250.9, 0], "sizeDelta": [240.5, 101.3, 0]}},
        {"type": "Image", "fields": {"shape": "RECTANGLE", "color": [0.5, 0.5, 0.5], "alpha": 0.9,
            "outlineColor": [1, 0.2, 0.6], "outlineWidth": 3.3}}]},
    {"name": "Button", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [-150.3, 60.1, 0], "sizeDelta": [357, 83, 0]}},
        {"type": "Image", "fields": {"shape": "ROUNDED", "cornerRadius": 14, "color": [0.0627, 0.0941, 0.1569],
            "alpha": 0.85, "outlineColor": [0, 0.898, 1], "outlineWidth": 2}}]},
    {"name": "Over", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [-60, 30, 0], "sizeDelta": [200, 120, 0]}},
        {"type": "Image", "fields": {"shape": "ROUNDED", "cornerRadius": 5, "color": [0.2, 1, 0.4], "alpha": 0.7,
            "outlineColor": [1, 1, 1], "outlineAlpha": 0.5, "outlineWidth": 5}}]},
    {"name": "Focus", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [-150.3, 60.1, 0], "sizeDelta": [371, 97, 0]}},
        {"type": "Image", "fields": {"shape": "ROUNDED", "cornerRadius": 18, "alpha": 0,
            "outlineColor": [1, 0.8, 0.2], "outlineWidth": 3}}]},
    {"name": "Mask", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [250.4, -150.6, 0], "sizeDelta": [300.3, 200.9, 0]}},
        {"type": "RectMask"}],
     "children": [{"name": "Inside", "components": [
        {"type": "UiRect", "fields": {"anchoredPosition": [-90.7, 40.3, 0], "sizeDelta": [400, 260, 0]}},
        {"type": "Image", "fields": {"shape": "ROUNDED", "cornerRadius": 16, "color": [0.8, 0.3, 0.9], "alpha": 0.75,
            "outlineColor": [0.1, 1, 0.1], "outlineWidth": 3}}]}]}
]}]})";
    backend_->SetFlatInsides(false);
    const Image whole = Draw(scene);
    backend_->SetFlatInsides(true);
    const Image cut = Draw(scene);
    ASSERT_EQ(whole.rgba.size(), cut.rgba.size());
    int worst = 0;
    int off = 0;
    for (std::size_t i = 0; i < whole.rgba.size(); ++i) {
        const int d = std::abs(int(whole.rgba[i]) - int(cut.rgba[i]));
        worst = std::max(worst, d);
        off += d > 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 1) << off << " channel values differ";
    // The scene is what it says: the stripes dimmed, the yellow rect over them.
    ExpectNear(At(cut, 20, 20), {120, 33, 26}, 2, "red stripe under the dimming layer");
    ExpectNear(At(cut, 0, 0), {120, 33, 26}, 2, "rectangles keep square corners");
    ExpectNear(At(cut, 600, 20), {18, 46, 134}, 2, "blue stripe under the dimming layer");
    ExpectNear(At(cut, 111, 372), {201, 166, 41}, 2, "the yellow rect over the red");
}

// Text drawn while the atlas grows under it, frame after frame (its page's texture made
// again taller for big glyphs, then only the changed rows sent for later ones), looks as it
// does drawn from a texture of the whole page: the texels read are the same ones.
TEST_F(GlUiBackendTest, TextLooksTheSameWhileTheAtlasGrowsUnderIt) {
    // Each step is a canvas of its own; the first one's black backdrop covers the last draw.
    auto canvas = [](const char* name, const char* text, int size, int x, int y) {
        return std::string(R"({"objects": [{"name": ")") + name +
               R"(", "components": [{"type": "Canvas"}], "children": [
            {"name": "Backdrop", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0, 0],
                "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}, {"type": "Image", "fields": {"color": [0, 0, 0],
                "alpha": )" + std::string(std::string(name) == "Small" ? "1" : "0") + R"(}}]},
            {"name": "Label", "components": [
            {"type": "UiRect", "fields": {"anchoredPosition": [)" + std::to_string(x) + ", " +
               std::to_string(y) + R"(, 0], "sizeDelta": [900, 300, 0]}},
            {"type": "Text", "fields": {"text": ")" + text + R"(", "fontSize": )" +
               std::to_string(size) + R"(, "bold": true, "shadow": true,
                                         "alignment": "MIDDLE_CENTER"}}]}]}]})";
    };
    const std::string steps[] = {
        canvas("Small", "Play 42", 34, -200, 250), // the page's first band
        canvas("Big", "Wg", 260, 0, -40),          // rows past the texture: made again taller
        canvas("Late", "Sky", 80, 250, 290),       // rows within it: only their bands go up
    };
    auto draw = [&](bool frameByFrame) {
        World world;
        UiSystem ui(world, *backend_);
        world.AddSystem(&ui);
        SceneLoader loader("unused");
        std::string error;
        std::vector<int> rows;
        for (const std::string& scene : steps) {
            EXPECT_TRUE(loader.BuildSceneText(world, scene, "scenes/Pixels.json", error)) << error;
            if (frameByFrame) {
                world.Frame(1.0f / 60.0f);
                rows.push_back(ui.Fonts().Pages().empty() ? 0 : ui.Fonts().Pages()[0].Rows());
            }
        }
        if (!frameByFrame) {
            // The same glyphs in the same places; then glyphs no text shows fill the page
            // past half, so its texture is the whole page and no uv is scaled.
            world.Frame(1.0f / 60.0f);
            for (const char32_t c : std::u32string(U"MWQ@")) {
                ui.Fonts().Glyph(FontStyle::Regular, FontAtlas::kMaxPixelSize, c);
            }
            EXPECT_GT(ui.Fonts().Pages()[0].Rows(), FontAtlas::kPageSize / 2);
            world.Frame(1.0f / 60.0f);
        }
        world.RemoveSystem(&ui);
        Image image;
        EXPECT_TRUE(ReadFramebuffer({kWidth, kHeight}, image));
        if (frameByFrame) {
            EXPECT_EQ(rows[0], FontAtlas::kBandRows) << "small text fits the first band";
            EXPECT_GT(rows[1], 2 * FontAtlas::kBandRows) << "big glyphs grow the page";
            auto texture = [](int r) { // the power of two of rows the backend makes
                int h = FontAtlas::kBandRows;
                while (h < r) {
                    h *= 2;
                }
                return h;
            };
            EXPECT_EQ(texture(rows[2]), texture(rows[1])) << "the late text fits the texture";
        }
        return image;
    };
    const Image grown = draw(true);
    const Image whole = draw(false);
    ASSERT_EQ(grown.rgba.size(), whole.rgba.size());
    int off = 0;
    int inked = 0;
    for (std::size_t i = 0; i < whole.rgba.size(); ++i) {
        off += grown.rgba[i] != whole.rgba[i] ? 1 : 0;
        inked += whole.rgba[i] > 128 ? 1 : 0;
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(inked, 3000) << "the three texts are drawn";
    int lateInk = 0; // "Sky", top right
    for (int y = 330; y < kHeight; ++y) {
        for (int x = kWidth / 2 + 60; x < kWidth; ++x) {
            lateInk += At(grown, x, y).x > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lateInk, 300) << "the late text is drawn";
}

} // namespace
} // namespace platform
