// How the interface's quads are cut into draws: by shader and texture, joining earlier
// batches only over quads they do not overlap, so the drawn picture keeps the list's order.

#include "platform/ui/UiBatches.h"

#include <gtest/gtest.h>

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

std::vector<std::uint32_t> Order(const UiBatches& b) {
    return b.Order();
}

TEST(UiBatches, ButtonsAndTheirLabelsAreTwoDrawsWhateverTheirNumber) {
    UiDrawList list;
    for (int i = 0; i < 4; ++i) {
        const float y = 100.0f * static_cast<float>(i);
        list.quads.push_back(Box({0, y, 300, y + 80}));
        list.quads.push_back(Glyph({20, y + 20, 40, y + 60}));
        list.quads.push_back(Glyph({40, y + 20, 60, y + 60}));
    }
    UiBatches batches;
    batches.Build(list);
    ASSERT_EQ(batches.Batches().size(), 2u);
    EXPECT_EQ(batches.Batches()[0].program, UiProgram::Box);
    EXPECT_EQ(batches.Batches()[1].program, UiProgram::Glyph);
    EXPECT_EQ(Order(batches),
              (std::vector<std::uint32_t>{0, 3, 6, 9, 1, 2, 4, 5, 7, 8, 10, 11}));
}

TEST(UiBatches, AQuadOverAnotherKeepsItsPlace) {
    UiDrawList list;
    list.quads.push_back(Box({0, 0, 100, 100}));     // a panel
    list.quads.push_back(Glyph({10, 10, 30, 30}));   // its label
    list.quads.push_back(Box({20, 20, 60, 60}));     // a box over the label
    list.quads.push_back(Glyph({200, 0, 220, 20}));  // a label elsewhere joins the first
    UiBatches batches;
    batches.Build(list);
    ASSERT_EQ(batches.Batches().size(), 3u);
    EXPECT_EQ(Order(batches), (std::vector<std::uint32_t>{0, 1, 3, 2}));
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
    std::vector<UiProgram> programs;
    for (const UiBatch& b : batches.Batches()) {
        programs.push_back(b.program);
    }
    EXPECT_EQ(programs, (std::vector<UiProgram>{UiProgram::Glyph, UiProgram::Glyph,
                                                UiProgram::Round, UiProgram::Fill,
                                                UiProgram::Round, UiProgram::Texture}));
    // Left out quads are not drawn at all.
    batches.Build(list, [](const UiQuad& q) { return q.kind != UiQuadKind::Texture; });
    EXPECT_EQ(batches.Batches().size(), 5u);
    EXPECT_EQ(batches.Order().size(), 5u);
}

TEST(UiBatches, AClipKeepsAQuadFromOverlappingWhatItCannotReach) {
    UiDrawList list;
    list.quads.push_back(Glyph({0, 0, 10, 10}));
    UiQuad big = Box({0, 0, 100, 100});
    big.clip = {50, 50, 100, 100}; // a scroll view's mask: only its corner shows
    list.quads.push_back(big);
    list.quads.push_back(Glyph({10, 0, 20, 10}));
    UiBatches batches;
    batches.Build(list);
    EXPECT_EQ(batches.Batches().size(), 2u);
}

} // namespace
} // namespace platform
