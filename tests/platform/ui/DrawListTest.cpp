// The draw list: canvases in sorting order, parents before children, hidden overlays and
// switched-off objects left out, clipping, immediate-mode labels for one frame, and a warm
// frame that allocates nothing.

#include "UiFixture.h"
#include "common/AllocationCounter.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Gui.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

#include <cstdlib>

// Counts heap allocations so a test can show that a warm frame makes none. GCC takes the
// malloc/free pair inside a replaced operator new/delete for a mismatch once inlined.

namespace {

// Each image's red channel names it: the order of the list reads as digits.
constexpr const char* kScene = R"({"objects": [
  {"name": "Front", "components": [{"type": "Canvas", "fields": {"sortingOrder": 10}}], "children": [
    {"name": "F", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.5, 0, 0]}}]},
    {"name": "Inner", "components": [{"type": "Canvas", "fields": {"sortingOrder": -99}}], "children": [
      {"name": "I", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.6, 0, 0]}}]}]}]},
  {"name": "Back", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.1, 0, 0]}}],
     "children": [{"name": "A1", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.2, 0, 0]}}]}]},
    {"name": "B", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.3, 0, 0]}}]},
    {"name": "C", "active": false, "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.7, 0, 0]}}]}]},
  {"name": "Mid", "components": [{"type": "Canvas"}], "children": [
    {"name": "M", "components": [{"type": "UiRect"}, {"type": "Image", "fields": {"color": [0.4, 0, 0]}}]}]}
]})";

// Reads the draw list back as a string, so one comparison covers which images are drawn and in
// what order.
class DrawListTest : public ui_testing::UiFixture {
protected:
    std::string Order() const {
        std::string digits;
        for (const auto& q : ui_.DrawList().quads) {
            // Adding 0.5 before the cast rounds to the nearest digit, so a red of 0.3 gives 3.5
            // and reads as 3 even if the product falls slightly short. It works for reds that
            // round to 0 to 9 tenths; a white quad would come out as a colon.
            digits += static_cast<char>('0' + static_cast<int>(q.color.x * 10.0f + 0.5f));
        }
        return digits;
    }
};

TEST_F(DrawListTest, CanvasesInSortingOrderParentsBeforeChildren) {
    Build(kScene);
    Frame();
    // Inner's sorting order of -99 does not move it to the back: being nested, it is drawn in its
    // place inside Front, so 6 follows 5.
    EXPECT_EQ(Order(), "123456") << "Back, then Mid (same order, made later), then Front";
    Object("C").SetActive(true);
    Frame();
    // C is the last child of Back, so its 7 comes after B's 3 and still before the next canvas.
    EXPECT_EQ(Order(), "1237456");
}

TEST_F(DrawListTest, AnOverlaysEnabledFlagHidesItAsAUnit) {
    Build(kScene);
    Object("Front").GetComponent<platform::Canvas>()->Hide();
    Frame();
    EXPECT_EQ(Order(), "1234");
    EXPECT_TRUE(Object("F").ActiveSelf()) << "its panels keep their own flags";
    Object("Front").GetComponent<platform::Canvas>()->Show();
    // Front is visible again at this point, so only the 6 of Inner's image may be missing.
    Object("Inner").GetComponent<platform::Canvas>()->SetEnabled(false);
    Frame();
    EXPECT_EQ(Order(), "12345") << "a nested canvas hides its own subtree";
    // Switching off the object takes its whole subtree along, 1 to 3, which leaves Mid's 4 and
    // Front's 5.
    Object("Back").SetActive(false);
    Frame();
    EXPECT_EQ(Order(), "45");
}

TEST_F(DrawListTest, MasksClipDrawingAndPresses) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Mask", "components": [{"type": "UiRect", "fields": {"sizeDelta": [100, 100, 0]}},
                                         {"type": "RectMask"}],
         "children": [{"name": "Wide", "components": [
            {"type": "UiRect", "fields": {"sizeDelta": [400, 50, 0]}}, {"type": "Image"}]}]}]}]})");
    Frame();
    // RectMask adds no quad of its own; the single entry is the image below it.
    ASSERT_EQ(ui_.DrawList().quads.size(), 1u);
    // The mask is 100 x 100 around the screen's centre (512, 384), hence 462 to 562 across and 334
    // to 434 up.
    EXPECT_EQ(ui_.DrawList().quads[0].clip, glm::vec4(462, 334, 562, 434));
    // Wide itself reaches from x 312 to 712, so x 700 is inside its rect and only the clip can
    // turn the pointer away.
    Frame({{700, 384}, false, false, false});
    EXPECT_FALSE(ui_.IsPointerOverUi()) << "the clipped-off part takes no press";
    Frame({{500, 384}, false, false, false});
    EXPECT_TRUE(ui_.IsPointerOverUi());
}

TEST_F(DrawListTest, RawImagesShowTheirTextureKeepingItsProportionsWhenAsked) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Poster", "components": [{"type": "UiRect", "fields": {"sizeDelta": [100, 100, 0]}},
            {"type": "RawImage", "fields": {"preserveAspect": true, "alpha": 0.5}}]}]}]})");
    Frame();
    EXPECT_TRUE(ui_.DrawList().quads.empty()) << "nothing to show yet";
    auto* poster = Object("Poster").GetComponent<platform::RawImage>();
    // The second argument is the texture's size in pixels, from which the proportions are taken.
    poster->SetTexture({7}, {200, 100});
    Frame();
    ASSERT_EQ(ui_.DrawList().quads.size(), 1u);
    const auto& q = ui_.DrawList().quads[0];
    EXPECT_EQ(q.kind, platform::UiQuadKind::Texture);
    EXPECT_EQ(q.texture.id, 7u);
    // Fitting 200 x 100 into a width of 100 halves it to 100 x 50, centred on y 384, which gives
    // 359 to 409.
    EXPECT_EQ(q.rect, glm::vec4(462, 359, 562, 409)) << "200 x 100 fitted into 100 x 100";
    EXPECT_EQ(q.color.w, 0.5f);
}

// Writes a frame-rate label from OnGUI while `on` is set, as a debug overlay does.
class LabelMaker : public platform::Component {
public:
    bool on = true;
    void OnGUI() override {
        if (on) {
            platform::Gui::Label({10, 10, 100, 20}, "60.00");
        }
    }
};

TEST_F(DrawListTest, ImmediateLabelsLastOneFrameAndDrawOnTop) {
    Build(kScene);
    auto* maker = world_.CreateObject("Fps")->AddComponent<LabelMaker>();
    Frames(2);
    // Two frames have each made the label, yet one is counted: labels do not pile up from frame to
    // frame.
    EXPECT_EQ(ui_.LabelCount(), 1u);
    const auto& quads = ui_.DrawList().quads;
    // Six images of the scene, then one glyph for each of the five characters in "60.00".
    ASSERT_EQ(quads.size(), 6u + 5u);
    for (std::size_t i = 6; i < quads.size(); ++i) {
        EXPECT_EQ(quads[i].kind, platform::UiQuadKind::Glyph);
        // The rect is 10 px from the top-left corner, y down.
        EXPECT_GE(quads[i].rect.x, 10.0f - platform::FontAtlas::kPadding);
        // Label rects count y down from the top while quads count it up from the bottom, so y 10
        // with height 20 becomes 738 to 758. The padding is allowed for because a glyph's quad is
        // larger than its ink.
        EXPECT_LE(quads[i].rect.w, 768.0f - 10.0f + platform::FontAtlas::kPadding);
        EXPECT_GE(quads[i].rect.y, 768.0f - 30.0f - platform::FontAtlas::kPadding);
    }
    // Nothing removes the old label by hand; not asking for it again is enough to make it go.
    maker->on = false;
    Frame();
    EXPECT_EQ(ui_.LabelCount(), 0u);
    EXPECT_EQ(ui_.DrawList().quads.size(), 6u);
}

// Covers the parts of a frame that could allocate: changing text with a shadow, a changing fill, a
// button being pressed and an immediate label.
TEST_F(DrawListTest, AWarmFrameAllocatesNothing) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Score", "components": [{"type": "UiRect", "fields": {"sizeDelta": [300, 60, 0]}},
            {"type": "Text", "fields": {"text": "0123456789", "fontSize": 48, "shadow": true}}]},
        {"name": "Timer", "components": [{"type": "UiRect"},
            {"type": "Image", "fields": {"shape": "RING", "fillMethod": "RADIAL"}}]},
        {"name": "Pause", "components": [{"type": "UiRect", "fields": {"anchoredPosition": [0, 200, 0]}},
            {"type": "Image", "fields": {"shape": "ROUNDED"}},
            {"type": "Button", "fields": {"target": "Canvas", "component": "Canvas", "operation": "Show"}}],
         "children": [{"name": "Label", "components": [{"type": "UiRect"},
            {"type": "Text", "fields": {"text": "Pause", "bold": true}}]}]}]}]})");
    auto* score = Object("Score").GetComponent<platform::Text>();
    auto* timer = Object("Timer").GetComponent<platform::UiImage>();
    char digits[16];
    const auto frame = [&](int i) {
        // Written into a buffer on the stack, so the test itself allocates nothing. The values run
        // from 1000 to 3183, so the text changes each frame but stays four digits long.
        std::snprintf(digits, sizeof(digits), "%d", 1000 + i * 37);
        score->SetText(digits);
        timer->SetFillAmount(1.0f - static_cast<float>(i) / 60.0f);
        // The point (512, 584) is the centre of Pause, 200 above the middle. Even frames press and
        // odd ones release, so the wired call is measured as well.
        ui_.SetPointer({{512.0f, 584.0f}, i % 2 == 0, i % 2 == 0, i % 2 == 1});
        // The label has to be asked for between BeginFrame and EndFrame to belong to this frame.
        ui_.BeginFrame();
        platform::Gui::Label({10, 10, 100, 20}, digits);
        ui_.EndFrame();
    };
    for (int i = 0; i < 60; ++i) {
        frame(i); // warm: the label's glyphs at its size, the lists' capacities
    }
    // Read only after the warm-up, whose allocations are expected and must not count.
    const long before = testing_support::AllocationCount();
    // Repeats the same 60 frames, so every text and glyph has been seen before and any allocation
    // left would recur in each run.
    for (int i = 0; i < 60; ++i) {
        frame(i);
    }
    EXPECT_EQ(testing_support::AllocationCount() - before, 0);
    // Guards against an empty pass: a frame that drew nothing would allocate nothing too.
    EXPECT_GT(backend_.LastQuadCount(), 6u);
}

} // namespace
