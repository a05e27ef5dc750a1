// Rect layout: the anchor/pivot/size rule, the canvas scaling from the 1024 x 768 reference,
// and the transform's position and scale acting on the rect and everything under it.

#include "UiFixture.h"
#include "common/CaseName.h"

#include "platform/ui/UiRect.h"

namespace {

using platform::UiBox;

// Checks rect placement first as plain arithmetic, then through whole scenes. The table calls
// PlaceRect directly with a fixed 1024 x 768 parent; the other tests build a scene from JSON, run
// a frame and compare the ScreenRect of each UiRect in screen pixels. A frame brings the rects up
// to date, so Frame() has to come between a change and the reading of its result. The y axis
// points up from the bottom-left corner throughout.
struct PlaceCase {
    const char* what;
    // The size is added to the span between the anchors, so it may be negative; the offset moves
    // the pivot point away from its place between the anchors.
    glm::vec2 anchorMin, anchorMax, pivot, size, offset;
    UiBox expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.what;
}

class PlaceRectTable : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceRectTable, FollowsTheAnchorPivotRule) {
    const PlaceCase& c = GetParam();
    const UiBox screen{{0, 0}, {1024, 768}};
    const auto placed =
        platform::PlaceRect(screen, c.anchorMin, c.anchorMax, c.pivot, c.size, c.offset);
    EXPECT_NEAR(placed.rect.min.x, c.expected.min.x, 1e-3) << c.what;
    EXPECT_NEAR(placed.rect.min.y, c.expected.min.y, 1e-3) << c.what;
    EXPECT_NEAR(placed.rect.max.x, c.expected.max.x, 1e-3) << c.what;
    EXPECT_NEAR(placed.rect.max.y, c.expected.max.y, 1e-3) << c.what;
}

// In the stretched row the anchors span 1024 x 768 and the size of -64 leaves 960 x 704, centred
// on (512, 384): 32 to 992 and 32 to 736. In the top-left row the pivot point is (0, 768) + (32,
// -32) = (32, 736), which becomes the rect's upper left corner. With the pivot at 1.1, the bottom
// is 384 - 1.1 * 80 = 296 and the top 376.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaceRectTable,
    ::testing::Values(PlaceCase{"centred",
                                {.5f, .5f},
                                {.5f, .5f},
                                {.5f, .5f},
                                {200, 100},
                                {0, 0},
                                {{412, 334}, {612, 434}}},
                      PlaceCase{"stretched with margins",
                                {0, 0},
                                {1, 1},
                                {.5f, .5f},
                                {-64, -64},
                                {0, 0},
                                {{32, 32}, {992, 736}}},
                      PlaceCase{"top-left corner",
                                {0, 1},
                                {0, 1},
                                {0, 1},
                                {300, 80},
                                {32, -32},
                                {{32, 656}, {332, 736}}},
                      PlaceCase{"bottom-right corner",
                                {1, 0},
                                {1, 0},
                                {1, 0},
                                {120, 64},
                                {-32, 32},
                                {{872, 32}, {992, 96}}},
                      PlaceCase{"band across the top",
                                {0, 1},
                                {1, 1},
                                {.5f, 1},
                                {0, 100},
                                {0, 0},
                                {{0, 668}, {1024, 768}}},
                      // The forced-update button: pivot a tenth of the height above the top edge.
                      PlaceCase{"pivot outside the rect",
                                {.5f, .5f},
                                {.5f, .5f},
                                {.5f, 1.1f},
                                {200, 80},
                                {0, 0},
                                {{412, 296}, {612, 376}}}));

struct ScreenCase {
    glm::ivec2 screen;
    float scale;
    float referenceWidth;
    float referenceHeight = 768.0f;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << "screen " << skyreach_test::Shown(c.screen) << ", "
         << "scale " << skyreach_test::Shown(c.scale) << ", "
         << "referenceWidth " << skyreach_test::Shown(c.referenceWidth);
}

class CanvasScaling : public ui_testing::UiFixture,
                      public ::testing::WithParamInterface<ScreenCase> {};

// Every element keeps its place relative to its anchors; only the width of the reference
// canvas changes with the aspect ratio, down to 4:3. A narrower screen scales by its width
// and the canvas grows taller instead, so nothing is cut at the sides.
TEST_P(CanvasScaling, ScalesByScreenHeightOrANarrowScreensWidth) {
    const ScreenCase& c = GetParam();
    SetScreen(c.screen.x, c.screen.y);
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Corner", "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 1, 0],
            "anchorMax": [0, 1, 0], "pivot": [0, 1, 0], "anchoredPosition": [32, -32, 0],
            "sizeDelta": [300, 80, 0]}}]},
        {"name": "Far", "components": [{"type": "UiRect", "fields": {"anchorMin": [1, 0, 0],
            "anchorMax": [1, 0, 0], "pivot": [1, 0, 0], "anchoredPosition": [-32, 32, 0],
            "sizeDelta": [120, 64, 0]}}]},
        {"name": "Middle", "components": [{"type": "UiRect", "fields": {"sizeDelta": [200, 100, 0]}}]}
    ]}]})");
    Frame();
    EXPECT_FLOAT_EQ(ui_.Metrics().scale, c.scale);
    EXPECT_NEAR(ui_.Metrics().referenceSize.x, c.referenceWidth, 1e-2);
    EXPECT_NEAR(ui_.Metrics().referenceSize.y, c.referenceHeight, 1e-2);

    const float s = c.scale;
    const glm::vec2 screen(c.screen);
    const auto& corner = Object("Corner").GetComponent<platform::UiRect>()->ScreenRect();
    EXPECT_NEAR(corner.min.x, 32 * s, 1e-3);
    EXPECT_NEAR(corner.max.y, screen.y - 32 * s, 1e-3);
    EXPECT_NEAR(corner.Size().x, 300 * s, 1e-3);
    const auto& far = Object("Far").GetComponent<platform::UiRect>()->ScreenRect();
    EXPECT_NEAR(far.max.x, screen.x - 32 * s, 1e-2);
    EXPECT_NEAR(far.min.y, 32 * s, 1e-3);
    EXPECT_NEAR(far.Size().y, 64 * s, 1e-3);
    const auto& middle = Object("Middle").GetComponent<platform::UiRect>()->ScreenRect();
    EXPECT_NEAR(middle.Center().x, screen.x / 2, 1e-2);
    EXPECT_NEAR(middle.Center().y, screen.y / 2, 1e-2);
    EXPECT_NEAR(middle.Size().x, 200 * s, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaling,
                         ::testing::Values(ScreenCase{{1024, 768}, 1.0f, 1024.0f},
                                           ScreenCase{{1920, 1080}, 1.40625f, 1365.333f},
                                           ScreenCase{{2340, 1080}, 1.40625f, 1664.0f},
                                           ScreenCase{{1080, 1920}, 1.0546875f, 1024.0f, 1820.444f},
                                           ScreenCase{{320, 480}, 0.3125f, 1024.0f, 1536.0f},
                                           ScreenCase{{1000, 768}, 0.9765625f, 1024.0f, 786.432f}));

class TransformOnRects : public ui_testing::UiFixture {};

// The transform's position is an offset in reference units and its scale scales the rect and
// its subtree about the pivot point; an object without a UiRect takes its parent's rect.
TEST_F(TransformOnRects, PositionOffsetsAndScaleShrinksTheSubtree) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "position": [100, 0, 0], "scale": [0.5, 0.5, 1],
         "components": [{"type": "UiRect", "fields": {"sizeDelta": [400, 300, 0]}}],
         "children": [
            {"name": "TopRight", "components": [{"type": "UiRect", "fields": {"anchorMin": [1, 1, 0],
                "anchorMax": [1, 1, 0], "pivot": [1, 1, 0], "sizeDelta": [100, 50, 0]}}]},
            {"name": "Group", "children": [
                {"name": "Dot", "components": [{"type": "UiRect", "fields": {"sizeDelta": [50, 50, 0]}}]}]}
         ]},
        {"name": "Bar", "scale": [3, 1, 1], "components": [{"type": "UiRect", "fields": {
            "anchorMin": [0.5, 0, 0], "anchorMax": [0.5, 0, 0], "pivot": [0.5, 0, 0],
            "sizeDelta": [100, 20, 0]}}]}
    ]}]})");
    Frame();
    // The lambda returns the box by value, so a result is a copy taken at the time of the call,
    // and the object is looked up afresh each time.
    const auto rectOf = [&](const char* name) {
        return Object(name).GetComponent<platform::UiRect>()->ScreenRect();
    };
    // The pivot point is the canvas centre moved by 100, (612, 384). The 400 x 300 rect is halved
    // about it to 200 x 150.
    EXPECT_EQ(rectOf("Panel"), (UiBox{{512, 309}, {712, 459}}));
    // Hangs on the panel's scaled upper right corner, with its own 100 x 50 halved to 50 x 25.
    EXPECT_EQ(rectOf("TopRight"), (UiBox{{662, 434}, {712, 459}}));
    // Group has no UiRect, so Dot is centred on the panel's rect at (612, 384) and its side of 50
    // is halved to 25.
    EXPECT_EQ(rectOf("Dot"), (UiBox{{599.5f, 371.5f}, {624.5f, 396.5f}}));
    // The pivot is at the bottom centre, so tripling the width spreads it evenly, 512 - 150 to 512
    // + 150, and the bottom stays at 0.
    EXPECT_EQ(rectOf("Bar"), (UiBox{{362, 0}, {662, 20}}));

    // Screen adaptation adds to the local position; the rect follows on the next frame.
    auto& panel = Object("Panel").transform();
    // The panel's own scale of 0.5 does not shrink its offset: the rect moves by the full 44, from
    // 512 to 556.
    panel.SetLocalPosition(panel.LocalPosition() + glm::vec3(44, 0, 0));
    Frame();
    EXPECT_EQ(rectOf("Panel"), (UiBox{{556, 309}, {756, 459}}));
}

} // namespace
