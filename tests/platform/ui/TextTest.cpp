// Text: UTF-8 decoding, line breaking, alignment in a box, measuring, and labels drawn at the
// screen's own pixel size on whole pixels.

#include "UiFixture.h"
#include "common/AllocationCounter.h"
#include "common/CaseName.h"

#include "platform/ui/FontAtlas.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace {

using platform::FontAtlas;
using platform::PlacedGlyph;
using platform::TextAlignment;
using platform::TextStyle;

// These tests check text at three depths: single codepoints, glyphs laid out in a box, and labels
// that a UI system has turned into quads. The layout tests share a static atlas that is opened
// once per suite, place glyphs through it and compare their inked area with the box. Tests of the
// atlas itself open their own, so glyph counts and failed opens stay apart from the shared one.
// The label tests build a scene from JSON, run a frame and then read the draw list, which reflects
// a text or screen change only after another frame. Heights grow upwards throughout.
struct Utf8Case {
    const char* bytes;
    std::vector<char32_t> codepoints;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << "bytes " << skyreach_test::Shown(c.bytes);
}

class Utf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, DecodesAndReplacesBadBytes) {
    const std::string_view text(GetParam().bytes);
    std::vector<char32_t> got;
    // The loop has no step of its own because NextCodepoint moves i past what it consumed. It must
    // advance on bad bytes too, or this would never end.
    for (std::size_t i = 0; i < text.size();) {
        got.push_back(platform::NextCodepoint(text, i));
    }
    EXPECT_EQ(got, GetParam().codepoints) << text;
}

// A hex escape takes in every hex digit after it, so "5", "a" and "A" stand in literals of their
// own; "\x80a" would be read as one escape. For a good sequence, C3 A9 gives (0x03 << 6) | 0x29 =
// 0xE9. A sequence cut off by the end of the text gives one U+FFFD per byte, and a bad lead byte
// does not swallow the letter after it.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Table,
                         ::testing::Values(Utf8Case{"Go", {U'G', U'o'}},
                                           Utf8Case{"\xC3\xA9", {0xE9}},
                                           Utf8Case{"\xE2\x82\xAC"
                                                    "5",
                                                    {0x20AC, U'5'}},
                                           Utf8Case{"\xF0\x9F\x98\x80", {0x1F600}},
                                           Utf8Case{"\x80"
                                                    "a",
                                                    {0xFFFD, U'a'}},
                                           Utf8Case{"a\xE2\x82", {U'a', 0xFFFD, 0xFFFD}},
                                           Utf8Case{"\xC3"
                                                    "A",
                                                    {0xFFFD, U'A'}}));

// One atlas for the layout tests (opening the fonts once is enough).
class TextLayoutTest : public ::testing::Test {
protected:
    // Runs once for each suite, so TextAlignTable, which inherits it, opens an atlas of its own
    // after or before the plain layout tests, never at the same time.
    static void SetUpTestSuite() {
        atlas_ = new FontAtlas();
        std::string error;
        ASSERT_TRUE(atlas_->Open(platform::FontFolder(), error)) << error;
    }
    static void TearDownTestSuite() {
        delete atlas_;
        atlas_ = nullptr;
    }

    // The inked area of laid-out glyphs (quads less their padding).
    static platform::UiBox Ink(const std::vector<PlacedGlyph>& glyphs) {
        // The box starts inside out so that the first glyph sets both corners. With no glyphs it
        // stays inside out, which is why callers assert the glyph count first.
        platform::UiBox box{glm::vec2(1e9f), glm::vec2(-1e9f)};
        for (const auto& g : glyphs) {
            box.min = glm::min(box.min, g.min + glm::vec2(FontAtlas::kPadding));
            box.max = glm::max(box.max, g.max - glm::vec2(FontAtlas::kPadding));
        }
        return box;
    }

    static FontAtlas* atlas_;
};

FontAtlas* TextLayoutTest::atlas_ = nullptr;

TEST_F(TextLayoutTest, MeasuresLinesAndWidths) {
    TextStyle style;
    style.pixelSize = 32;
    const auto& m = atlas_->Metrics(style.font, style.pixelSize);
    ASSERT_GT(m.ascender, 0.0f);
    ASSERT_LT(m.descender, 0.0f);

    const auto one = platform::MeasureText(*atlas_, style, "Skyreach", 0.0f);
    EXPECT_EQ(one.lines, 1);
    // The descender is negative, so subtracting it adds the part below the baseline: 30 and -8
    // would give a height of 38.
    EXPECT_FLOAT_EQ(one.size.y, m.ascender - m.descender);
    // Loose bounds for eight letters at 32 pixels: the width must lie between 64 and 256, an
    // average of 8 to 32 pixels a letter.
    EXPECT_GT(one.size.x, 4.0f * 32 * 0.5f);
    EXPECT_LT(one.size.x, 8.0f * 32);

    const auto two = platform::MeasureText(*atlas_, style, "Sky\nreach", 0.0f);
    EXPECT_EQ(two.lines, 2);
    // A further line adds one line height, not another ascender and descender. The width is that
    // of the widest line, so the broken text is narrower than the whole word.
    EXPECT_FLOAT_EQ(two.size.y, m.ascender - m.descender + m.lineHeight);
    EXPECT_LT(two.size.x, one.size.x);

    style.font = platform::FontStyle::Bold;
    EXPECT_GT(platform::MeasureText(*atlas_, style, "Skyreach", 0.0f).size.x, one.size.x)
        << "bold runs wider";
    EXPECT_EQ(platform::MeasureText(*atlas_, style, "", 0.0f).lines, 0);
    // A newline at the end opens a second, empty line, while an empty text has no line at all.
    EXPECT_EQ(platform::MeasureText(*atlas_, style, "end\n", 0.0f).lines, 2);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndLetsLongWordsOverflow) {
    TextStyle style;
    style.pixelSize = 24;
    // The box below is this width plus 2 pixels of slack, so "one two" fits on the first line and
    // "three" has to move to the second.
    const float twoWords = platform::MeasureText(*atlas_, style, "one two", 0.0f).size.x;
    std::vector<PlacedGlyph> glyphs;
    const auto wrapped =
        platform::LayoutText(*atlas_, style, "one two three", {twoWords + 2, 200}, glyphs);
    EXPECT_EQ(wrapped.lines, 2);
    // 3 + 3 + 5 letters make 11; neither the space kept inside a line nor the one at the break
    // yields a glyph.
    EXPECT_EQ(glyphs.size(), 11u) << "spaces draw nothing";
    EXPECT_LE(wrapped.size.x, twoWords + 2);

    const auto word = platform::LayoutText(*atlas_, style, "Skyreach", {10, 200}, glyphs);
    EXPECT_EQ(word.lines, 1) << "no break inside a word";

    // With wrapping off, even the spaces are no place to break, although the box is only 10 pixels
    // wide.
    style.wrap = false;
    EXPECT_EQ(platform::LayoutText(*atlas_, style, "one two three", {10, 200}, glyphs).lines, 1);
}

struct AlignCase {
    TextAlignment alignment;
    int column; // 0 left, 1 centre, 2 right
    int row;    // 0 upper, 1 middle, 2 lower
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const AlignCase& c, std::ostream* out) {
    *out << "alignment " << skyreach_test::Shown(c.alignment) << ", "
         << "column " << skyreach_test::Shown(c.column) << ", "
         << "row " << skyreach_test::Shown(c.row);
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TextLayoutTest.
class TextAlignTable : public TextLayoutTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignTable, PlacesTheTextInTheBox) {
    TextStyle style;
    style.pixelSize = 48;
    style.alignment = GetParam().alignment;
    std::vector<PlacedGlyph> glyphs;
    const glm::vec2 box(400, 200);
    // H and E are flat capitals with nothing below the baseline, so the height of their ink is the
    // cap height checked further down.
    platform::LayoutText(*atlas_, style, "HEH", box, glyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    const platform::UiBox ink = Ink(glyphs);
    for (const auto& g : glyphs) {
        EXPECT_EQ(g.min, glm::round(g.min)) << "glyphs sit on whole pixels";
    }
    switch (GetParam().column) {
    case 0:
        // The 6 pixels allow for the blank space a letter has at its side; the centred case needs
        // less, 200 give or take 3.
        EXPECT_NEAR(ink.min.x, 0.0f, 6.0f);
        break;
    case 1:
        EXPECT_NEAR(ink.Center().x, box.x / 2, 3.0f);
        break;
    default:
        EXPECT_NEAR(ink.max.x, box.x, 6.0f);
    }
    const float cap = ink.Size().y;
    // 0.73 x 48 is 35.04, so heights from about 32 to 38 pass.
    EXPECT_NEAR(cap, 0.73f * 48, 3.0f) << "cap height of DejaVu Sans";
    switch (GetParam().row) {
    case 0:
        EXPECT_LE(ink.max.y, box.y);
        // The top of the capitals must lie above 200 - 14.4 = 185.6 and not past the box's edge at
        // 200. The lower row mirrors this with a gap of 0 to 14.4, which leaves room for
        // descenders.
        EXPECT_GT(ink.max.y, box.y - 0.3f * 48);
        break;
    case 1:
        EXPECT_NEAR(ink.Center().y, box.y / 2, 0.1f * 48);
        break;
    default:
        EXPECT_GE(ink.min.y, 0.0f);
        EXPECT_LT(ink.min.y, 0.3f * 48);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TextAlignTable,
                         ::testing::Values(AlignCase{TextAlignment::UpperLeft, 0, 0},
                                           AlignCase{TextAlignment::UpperCenter, 1, 0},
                                           AlignCase{TextAlignment::UpperRight, 2, 0},
                                           AlignCase{TextAlignment::MiddleLeft, 0, 1},
                                           AlignCase{TextAlignment::MiddleCenter, 1, 1},
                                           AlignCase{TextAlignment::MiddleRight, 2, 1},
                                           AlignCase{TextAlignment::LowerLeft, 0, 2},
                                           AlignCase{TextAlignment::LowerCenter, 1, 2},
                                           AlignCase{TextAlignment::LowerRight, 2, 2}));

TEST_F(TextLayoutTest, CentredLinesAreEachCentred) {
    TextStyle style;
    style.pixelSize = 24;
    style.alignment = TextAlignment::MiddleCenter;
    std::vector<PlacedGlyph> glyphs;
    // The lines differ greatly in width, so centring only the block as a whole would leave "ii"
    // far left of 150 and fail.
    platform::LayoutText(*atlas_, style, "WWWWWW\nii", {300, 200}, glyphs);
    ASSERT_EQ(glyphs.size(), 8u);
    // The newline yields no glyph and glyphs come in text order, so the first six are the W's and
    // the last two the i's.
    const std::vector<PlacedGlyph> top(glyphs.begin(), glyphs.begin() + 6);
    const std::vector<PlacedGlyph> bottom(glyphs.begin() + 6, glyphs.end());
    EXPECT_NEAR(Ink(top).Center().x, 150.0f, 2.0f);
    EXPECT_NEAR(Ink(bottom).Center().x, 150.0f, 2.0f);
    EXPECT_GT(Ink(top).min.y, Ink(bottom).max.y) << "the first line is on top";
}

TEST(FontAtlasTest, AMissingFolderIsReportedAndDrawsNothing) {
    FontAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.Open("no-such-folder", error));
    EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
    std::vector<PlacedGlyph> glyphs;
    // An atlas that failed to open can still be passed to layout, which then reports no lines
    // instead of placing blank glyphs.
    EXPECT_EQ(platform::LayoutText(atlas, {}, "Play", {100, 50}, glyphs).lines, 0);
    EXPECT_TRUE(glyphs.empty());
}

TEST(FontAtlasTest, RasterisesEachGlyphOnce) {
    FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Open(platform::FontFolder(), error)) << error;
    // This reference is compared and read after more glyphs are added, so the atlas must keep
    // glyphs at fixed addresses as it grows.
    const auto& a = atlas.Glyph(platform::FontStyle::Bold, 72, U'S');
    const auto count = atlas.GlyphCount();
    const auto version = atlas.Pages().at(0).version;
    // A repeated request must find the same entry and leave both the glyph count and the page's
    // version as they were.
    EXPECT_EQ(&atlas.Glyph(platform::FontStyle::Bold, 72, U'S'), &a);
    EXPECT_EQ(atlas.GlyphCount(), count);
    EXPECT_EQ(atlas.Pages()[0].version, version);
    EXPECT_NE(&atlas.Glyph(platform::FontStyle::Regular, 72, U'S'), &a) << "per style";
    EXPECT_NE(&atlas.Glyph(platform::FontStyle::Bold, 73, U'S'), &a) << "per size";
    EXPECT_GT(a.size.y, 0.7f * 72) << "rasterised at the asked size";
    // A space has an entry but no area, in keeping with layout giving it no glyph.
    EXPECT_EQ(atlas.Glyph(platform::FontStyle::Bold, 72, U' ').size, glm::vec2(0.0f));
}

class TextLabels : public ui_testing::UiFixture {};

// A label's glyphs are rasterised at font size x canvas scale and drawn unscaled, on whole
// pixels, wherever the rect falls.
TEST_F(TextLabels, DrawAtTheScreensPixelSizeOnWholePixels) {
    SetScreen(1920, 1080);
    // The odd size and fractional position put the rect's edges between pixels: 301 x 1.40625 is
    // 423.28 wide around x = 960.42, so its left edge is near 748.78. Only rounding in the layout
    // can give whole numbers below.
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Score", "components": [
            {"type": "UiRect", "fields": {"sizeDelta": [301, 61, 0], "anchoredPosition": [0.3, 0.2, 0]}},
            {"type": "Text", "fields": {"text": "A", "fontSize": 48, "bold": true,
                                         "alignment": "MIDDLE_CENTER", "color": [1, 1, 1]}}]}]}]})");
    Frame();
    ASSERT_EQ(ui_.DrawList().quads.size(), 1u);
    const platform::UiQuad& q = ui_.DrawList().quads[0];
    EXPECT_EQ(q.kind, platform::UiQuadKind::Glyph);
    // 48 x 1.40625 is 67.5, which rounds up to 68. The quad must then be exactly as large as the
    // glyph, one texel to a pixel.
    const auto& glyph = ui_.Fonts().Glyph(platform::FontStyle::Bold, 68, U'A'); // 48 x 1.40625
    EXPECT_FLOAT_EQ(q.rect.z - q.rect.x, glyph.size.x);
    EXPECT_FLOAT_EQ(q.rect.w - q.rect.y, glyph.size.y);
    EXPECT_EQ(q.rect, glm::round(q.rect));
    EXPECT_NEAR((q.rect.x + q.rect.z) / 2, 960.0f, 2.0f);

    Object("Score").GetComponent<platform::Text>()->SetText("AAA");
    Frame();
    EXPECT_EQ(ui_.DrawList().quads.size(), 3u) << "a new text shows the next frame";
}

// The in-run score's soft shadow is drawn first, offset down-right, blurred and dark.
TEST_F(TextLabels, ShadowGoesUnderTheText) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Score", "components": [{"type": "UiRect"},
            {"type": "Text", "fields": {"text": "7", "fontSize": 48, "shadow": true}}]}]}]})");
    Frame();
    // One letter makes two quads, and quads are drawn in list order, so the shadow has to come
    // first.
    ASSERT_EQ(ui_.DrawList().quads.size(), 2u);
    const auto& shadow = ui_.DrawList().quads[0];
    const auto& text = ui_.DrawList().quads[1];
    // The shadow reads the glyph's soft copy, baked into the atlas: same size, softer.
    EXPECT_NE(shadow.uv, text.uv);
    const glm::vec2 texels = glm::vec2(platform::FontAtlas::kPageSize);
    // Scaling by the page size turns uv extents into texels, and rounding removes the float error
    // before the exact comparison.
    EXPECT_EQ(glm::round((glm::vec2(shadow.uv.z, shadow.uv.w) - glm::vec2(shadow.uv)) * texels),
              glm::round((glm::vec2(text.uv.z, text.uv.w) - glm::vec2(text.uv)) * texels));
    EXPECT_EQ(shadow.color.x, 0.0f);
    // The screen is 1024 x 768 here. The negative y offset means down, as y grows upwards.
    EXPECT_EQ(shadow.rect.x - text.rect.x, 2.0f);
    EXPECT_EQ(shadow.rect.y - text.rect.y, -2.0f);
}

// A label that reserved its digits shows any number without rasterising, also after the
// screen changed its pixel size.
TEST_F(TextLabels, ReservedGlyphsAreReadyAtEverySize) {
    Build(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Score", "components": [{"type": "UiRect", "fields": {"sizeDelta": [400, 60, 0]}},
            {"type": "Text", "fields": {"text": "0000000000", "fontSize": 48}}]}]}]})");
    auto* score = Object("Score").GetComponent<platform::Text>();
    // The label shows only zeros, so the other digits can be in the atlas at the first size only
    // through this reservation.
    score->ReserveGlyphs("0123456789");
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(width);
        SetScreen(width, height);
        score->SetText("0000000000");
        // These frames take in the new screen size and text before counting starts, so glyphs
        // rasterised for the new size (48, then 68 pixels) are not held against the number
        // changes.
        Frames(2);
        const auto glyphs = ui_.Fonts().GlyphCount();
        const testing_support::AllocationScope allocations;
        // Each number has ten digits like the text before it, so neither the text nor the quad
        // list has to grow.
        for (const char* number : {"9876543210", "1357924680", "5555555555"}) {
            score->SetText(number);
            Frame();
        }
        EXPECT_EQ(allocations.Count(), 0);
        EXPECT_EQ(ui_.Fonts().GlyphCount(), glyphs);
        EXPECT_EQ(ui_.DrawList().quads.size(), 10u);
    }
}

} // namespace
