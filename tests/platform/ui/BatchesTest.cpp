// How the interface's quads are cut into draws: by shader and texture, joining earlier
// batches only over quads they do not overlap, so the drawn picture keeps the list's order;
// boxes with a sizeable inside are cut into a flat inside and a rim that covers each of their
// pixels once; quads that cannot change a pixel are left out.

#include "platform/ui/UiBatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace platform {
namespace {

UiQuad Box(glm::vec4 rect) {
    UiQuad q;
    q.rect = rect;
    q.clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    return q;
}

UiQuad Glyph(glm::vec4 rect, std::uint16_t page = 0) {
    UiQuad q = Box(rect);
    q.kind = UiQuadKind::Glyph;
    q.page = page;
    return q;
}

// The quads each batch draws, in order, one entry per quad however many pieces it has.
std::vector<std::vector<std::uint32_t>> QuadsByBatch(const UiBatches& b) {
    std::vector<std::vector<std::uint32_t>> out;
    for (const UiBatch& batch : b.Batches()) {
        std::vector<std::uint32_t> quads;
        for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
            const std::uint32_t quad = b.Pieces()[i].quad;
            if (quads.empty() || quads.back() != quad) {
                quads.push_back(quad);
            }
        }
        out.push_back(quads);
    }
    return out;
}

std::vector<UiProgram> Programs(const UiBatches& b) {
    std::vector<UiProgram> programs;
    for (const UiBatch& batch : b.Batches()) {
        programs.push_back(batch.program);
    }
    return programs;
}

using Quads = std::vector<std::vector<std::uint32_t>>;

TEST(UiBatches, ButtonsAndTheirLabelsAreTwoDrawsWhateverTheirNumberOrThreeWithFlatInsides) {
    UiDrawList list;
    for (int i = 0; i < 4; ++i) {
        const float y = 100.0f * static_cast<float>(i);
        UiQuad button = Box({0, y, 300, y + 80});
        button.shape = ImageShape::Rounded;
        button.cornerRadius = 12.0f;
        button.outlineWidth = 2.0f;
        button.outlineColor = {0, 1, 1, 1};
        list.quads.push_back(button);
        list.quads.push_back(Glyph({20, y + 20, 40, y + 60}));
        list.quads.push_back(Glyph({40, y + 20, 60, y + 60}));
    }
    UiBatches batches;
    batches.Build(list);
    EXPECT_EQ(Programs(batches), (std::vector<UiProgram>{UiProgram::Box, UiProgram::Glyph}));
    EXPECT_EQ(batches.Pieces().size(), list.quads.size()) << "one piece per quad";

    batches.SetFlatInsides(true);
    batches.Build(list);
    EXPECT_EQ(Programs(batches),
              (std::vector<UiProgram>{UiProgram::Flat, UiProgram::Box, UiProgram::Glyph}));
    EXPECT_EQ(QuadsByBatch(batches),
              (Quads{{0, 3, 6, 9}, {0, 3, 6, 9}, {1, 2, 4, 5, 7, 8, 10, 11}}));
}

// A focus ring's inside draws nothing, so only its rim is shaded, even with flat insides off
// (and no flat program is asked for).
TEST(UiBatches, AnOutlineWithNothingInsideIsOnlyItsRimWithOrWithoutFlatInsides) {
    UiDrawList list;
    UiQuad ring = Box({100, 100, 471, 197});
    ring.shape = ImageShape::Rounded;
    ring.cornerRadius = 18.0f;
    ring.outlineWidth = 3.0f;
    ring.outlineColor = {1, 1, 1, 1};
    ring.color = {0, 0, 0, 0};
    list.quads.push_back(ring);
    for (const bool flat : {false, true}) {
        UiBatches batches;
        batches.SetFlatInsides(flat);
        batches.Build(list);
        EXPECT_EQ(Programs(batches), (std::vector<UiProgram>{UiProgram::Box})) << flat;
        float shaded = 0.0f;
        for (const UiPiece& piece : batches.Pieces()) {
            const glm::vec4 c = piece.clip;
            shaded += (c.z - c.x) * (c.w - c.y);
            EXPECT_FALSE(c.x <= 285 && 285 < c.z && c.y <= 148 && 148 < c.w)
                << "a piece reaches the middle: " << c.x << " " << c.y << " " << c.z << " " << c.w;
        }
        EXPECT_LT(shaded, 371.0f * 97.0f / 3.0f) << "the rim, not the whole box";
    }
}

TEST(UiBatches, AQuadOverAnotherKeepsItsPlace) {
    UiDrawList list;
    list.quads.push_back(Box({0, 0, 100, 100}));     // a panel
    list.quads.push_back(Glyph({10, 10, 30, 30}));   // its label
    list.quads.push_back(Box({20, 20, 60, 60}));     // a box over the label
    list.quads.push_back(Glyph({200, 0, 220, 20}));  // a label elsewhere joins the first
    UiBatches batches;
    batches.SetFlatInsides(false);
    batches.Build(list);
    EXPECT_EQ(QuadsByBatch(batches), (Quads{{0}, {1, 3}, {2}}));
    // Cut in pieces, the inside of the box over the label may not join the panel's inside.
    batches.SetFlatInsides(true);
    batches.Build(list);
    EXPECT_EQ(Programs(batches),
              (std::vector<UiProgram>{UiProgram::Flat, UiProgram::Box, UiProgram::Glyph,
                                      UiProgram::Flat, UiProgram::Box}));
    EXPECT_EQ(QuadsByBatch(batches), (Quads{{0}, {0}, {1, 3}, {2}, {2}}));
}

TEST(UiBatches, KindsPagesAndTexturesEachHaveTheirOwnDraws) {
    UiDrawList list;
    list.quads.push_back(Glyph({0, 0, 10, 10}, 0));
    list.quads.push_back(Glyph({20, 0, 30, 10}, 1)); // another atlas page
    UiQuad ring = Box({40, 0, 80, 40});
    ring.shape = ImageShape::Ring;
    list.quads.push_back(ring);
    UiQuad filled = ring;
    filled.fillMethod = FillMethod::Radial;
    filled.fillAmount = 0.5f;
    list.quads.push_back(filled);
    UiQuad full = filled;
    full.fillAmount = 1.0f; // a full fill is the plain shape, over the filled one
    list.quads.push_back(full);
    UiQuad image = Box({100, 0, 140, 40});
    image.kind = UiQuadKind::Texture;
    image.texture = {7};
    list.quads.push_back(image);
    UiBatches batches;
    batches.Build(list);
    EXPECT_EQ(Programs(batches), (std::vector<UiProgram>{UiProgram::Glyph, UiProgram::Glyph,
                                                         UiProgram::Round, UiProgram::Fill,
                                                         UiProgram::Round, UiProgram::Texture}));
    // Left out quads are not drawn at all.
    batches.Build(list, [](const UiQuad& q) { return q.kind != UiQuadKind::Texture; });
    EXPECT_EQ(batches.Batches().size(), 5u);
    EXPECT_EQ(batches.Pieces().size(), 5u);
}

TEST(UiBatches, AClipKeepsAQuadFromOverlappingWhatItCannotReach) {
    UiDrawList list;
    list.quads.push_back(Glyph({0, 0, 10, 10}));
    UiQuad big = Box({0, 0, 100, 100});
    big.clip = {50, 50, 100, 100}; // a scroll view's mask: only its corner shows
    list.quads.push_back(big);
    list.quads.push_back(Glyph({10, 0, 20, 10}));
    UiBatches batches;
    batches.SetFlatInsides(false);
    batches.Build(list);
    EXPECT_EQ(batches.Batches().size(), 2u);
    EXPECT_EQ(batches.Pieces()[2].clip, glm::vec4(50, 50, 100, 100)) << "cut to the clip";
}

TEST(UiBatches, QuadsThatCannotChangeAPixelAreLeftOut) {
    UiDrawList list;
    list.screen = {640, 480};
    UiQuad clear = Box({0, 0, 100, 100});
    clear.color.w = 0.0f;
    list.quads.push_back(clear);                         // 0: transparent, no outline
    UiQuad clearLine = clear;
    clearLine.outlineWidth = 2.0f;                       // 1: a transparent outline
    list.quads.push_back(clearLine);
    UiQuad ring = clearLine;
    ring.outlineColor = {1, 1, 1, 1};                    // 2: only its outline shows: kept
    list.quads.push_back(ring);
    UiQuad clipped = Box({0, 0, 100, 100});
    clipped.clip = {200, 200, 300, 300};                 // 3: clipped away
    list.quads.push_back(clipped);
    list.quads.push_back(Box({700, 0, 800, 100}));       // 4: off the screen
    UiQuad ghost = Glyph({0, 0, 10, 10});
    ghost.color.w = 0.0f;                                // 5: a faded-out letter
    list.quads.push_back(ghost);
    UiQuad emptyClip = Box({0, 0, 100, 100});
    emptyClip.clip = {50, 50, 50, 80};                   // 6: a mask of no width
    list.quads.push_back(emptyClip);
    list.quads.push_back(Glyph({600, 400, 700, 500}));   // 7: partly on the screen: kept
    UiBatches batches;
    batches.Build(list);
    std::vector<std::uint32_t> drawn;
    for (const UiPiece& p : batches.Pieces()) {
        if (std::find(drawn.begin(), drawn.end(), p.quad) == drawn.end()) {
            drawn.push_back(p.quad);
        }
        EXPECT_LE(p.clip.z, 640.0f) << "pieces end at the screen's edge";
        EXPECT_LE(p.clip.w, 480.0f);
    }
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{2, 7}));
    for (const UiPiece& p : batches.Pieces()) {
        if (p.quad == 2) {
            EXPECT_NE(batches.Batches()[0].program, UiProgram::Flat)
                << "a transparent inside is not drawn, only the rim";
        }
    }
}

// The box shader's signed distance, as it computes it (negative inside).
float BoxDistance(glm::vec2 p, glm::vec2 half, float r) {
    const glm::vec2 q = glm::abs(p) - half + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

struct CutCase {
    const char* what;
    glm::vec4 rect;
    float radius;
    float outline;
    glm::vec4 clip;
    bool cut;
};

class UiBoxCutTest : public testing::TestWithParam<CutCase> {};

// Every pixel the whole box would shade is drawn by exactly one piece, a flat one only where
// the box's colour there is its fill, untouched by edge or outline.
TEST_P(UiBoxCutTest, PiecesCoverTheBoxOnceAndFlatOnlyWhereItIsFlat) {
    const CutCase& c = GetParam();
    UiDrawList list;
    UiQuad q = Box(c.rect);
    q.clip = c.clip;
    q.shape = c.radius > 0.0f ? ImageShape::Rounded : ImageShape::Rectangle;
    q.cornerRadius = c.radius > 0.0f ? c.radius : 16.0f; // a rectangle's radius is ignored
    q.outlineWidth = c.outline;
    q.outlineColor = {1, 0, 0, 1};
    list.quads.push_back(q);
    UiBatches batches;
    batches.SetFlatInsides(true);
    batches.Build(list);
    ASSERT_FALSE(batches.Pieces().empty());
    EXPECT_EQ(batches.Pieces().size() > 1, c.cut) << c.what;

    std::map<std::pair<int, int>, int> drawnBy; // pixel -> pieces drawing it
    const glm::vec2 centre = (glm::vec2(c.rect.x, c.rect.y) + glm::vec2(c.rect.z, c.rect.w)) * 0.5f;
    const glm::vec2 half = (glm::vec2(c.rect.z, c.rect.w) - glm::vec2(c.rect.x, c.rect.y)) * 0.5f;
    const float r = std::clamp(c.radius, 0.0f, std::min(half.x, half.y));
    EXPECT_EQ(CornerRadiusOf(q), r);
    for (const UiBatch& b : batches.Batches()) {
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i) {
            const glm::vec4 clip = batches.Pieces()[i].clip;
            if (b.program == UiProgram::Flat) {
                for (int k = 0; k < 4; ++k) {
                    EXPECT_TRUE(clip[k] == std::floor(clip[k]) || clip[k] == c.clip[k])
                        << c.what << ": flat pieces end on pixel edges or the clip";
                }
            }
            for (int y = static_cast<int>(std::floor(clip.y)); y < clip.w; ++y) {
                for (int x = static_cast<int>(std::floor(clip.x)); x < clip.z; ++x) {
                    const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    if (p.x < clip.x || p.x >= clip.z || p.y < clip.y || p.y >= clip.w) {
                        continue;
                    }
                    ++drawnBy[{x, y}];
                    if (b.program == UiProgram::Flat) {
                        EXPECT_LE(BoxDistance(p - centre, half, r), -(c.outline + 0.5f) + 1e-4f)
                            << c.what << ": pixel " << x << "," << y << " is on the rim";
                    }
                }
            }
        }
    }
    // What the whole box would shade: its rect grown by a pixel, inside its clip.
    const glm::vec4 reach{std::max(c.rect.x - 1, c.clip.x), std::max(c.rect.y - 1, c.clip.y),
                          std::min(c.rect.z + 1, c.clip.z), std::min(c.rect.w + 1, c.clip.w)};
    int want = 0;
    for (int y = -2; y < 800; ++y) {
        for (int x = -2; x < 800; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (p.x >= reach.x && p.x < reach.z && p.y >= reach.y && p.y < reach.w) {
                ++want;
                EXPECT_EQ((drawnBy[{x, y}]), 1) << c.what << ": pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(drawnBy.size()), want) << c.what;
}

constexpr glm::vec4 kNoClip{-1e6f, -1e6f, 1e6f, 1e6f};

INSTANTIATE_TEST_SUITE_P(
    Boxes, UiBoxCutTest,
    testing::Values(
        CutCase{"a full-screen backdrop", {0, 0, 640, 480}, 0.0f, 0.0f, kNoClip, true},
        CutCase{"a plain rect at fractional edges", {10.3f, 20.7f, 200.5f, 90.25f}, 0.0f, 0.0f,
                kNoClip, true},
        CutCase{"a rounded button with an outline", {132.5f, 277.5f, 320, 327.5f}, 10.0f, 1.25f,
                kNoClip, true},
        CutCase{"a thick outline, small corners", {40, 40, 300, 200}, 2.0f, 6.5f, kNoClip, true},
        CutCase{"a clip through the middle", {40.5f, 40.5f, 300.5f, 200.5f}, 14.0f, 2.0f,
                {100.25f, 0, 1e6f, 150.75f}, true},
        CutCase{"a pill: its corners meet", {40, 40, 300, 70}, 15.0f, 2.0f, kNoClip, false},
        CutCase{"too small to pay", {0, 0, 30, 30}, 3.0f, 1.0f, kNoClip, false}),
    [](const testing::TestParamInfo<CutCase>& p) { return std::to_string(p.index); });

} // namespace
} // namespace platform
