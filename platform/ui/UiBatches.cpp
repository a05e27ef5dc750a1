#include "platform/ui/UiBatches.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// The pixels a quad may touch: its rect (shapes get a pixel of smooth edge around it) inside
// its clip.
glm::vec4 Covered(const UiQuad& q) {
    const float grow = q.kind == UiQuadKind::Shape ? 1.0f : 0.0f;
    return {std::max(q.rect.x - grow, q.clip.x), std::max(q.rect.y - grow, q.clip.y),
            std::min(q.rect.z + grow, q.clip.z), std::min(q.rect.w + grow, q.clip.w)};
}

glm::vec4 Intersect(const glm::vec4& a, const glm::vec4& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

// Written so that a NaN coordinate counts as empty.
bool Empty(const glm::vec4& r) {
    return !(r.x < r.z && r.y < r.w);
}

bool Overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

glm::vec4 Union(const glm::vec4& a, const glm::vec4& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

std::uint32_t TextureOf(const UiQuad& q) {
    switch (q.kind) {
    case UiQuadKind::Glyph:
        return static_cast<std::uint32_t>(q.page) + 1u;
    case UiQuadKind::Texture:
        return q.texture.id;
    case UiQuadKind::Shape:
        break;
    }
    return 0;
}

// Every program draws its colour (and a shape its outline) premultiplied by alpha over what
// is there, so a quad whose colours are all transparent leaves every pixel as it was.
bool Transparent(const UiQuad& q) {
    const bool outline = q.kind == UiQuadKind::Shape && q.outlineWidth > 0.0f;
    return q.color.w <= 0.0f && (!outline || q.outlineColor.w <= 0.0f);
}

// Pixel boundaries of the pixels whose centres lie at or above `a` (below `b`).
float FirstPixelFrom(float a) {
    return std::ceil(a - 0.5f);
}
float PixelsUpTo(float b) {
    return std::floor(b + 0.5f);
}

} // namespace

UiProgram ProgramOf(const UiQuad& q) {
    switch (q.kind) {
    case UiQuadKind::Glyph:
        return UiProgram::Glyph;
    case UiQuadKind::Texture:
        return UiProgram::Texture;
    case UiQuadKind::Shape:
        break;
    }
    if (q.fillMethod != FillMethod::None && q.fillAmount < 1.0f) {
        return UiProgram::Fill;
    }
    if (q.shape == ImageShape::Circle || q.shape == ImageShape::Ring) {
        return UiProgram::Round;
    }
    return UiProgram::Box;
}

float CornerRadiusOf(const UiQuad& q) {
    if (q.shape != ImageShape::Rounded) {
        return 0.0f;
    }
    const float shorter = std::min(q.rect.z - q.rect.x, q.rect.w - q.rect.y);
    return std::clamp(q.cornerRadius, 0.0f, std::max(shorter * 0.5f, 0.0f));
}

void UiBatches::Begin(const UiDrawList& list) {
    constexpr float kAll = std::numeric_limits<float>::max();
    screen_ = list.screen.x > 0 && list.screen.y > 0
                  ? glm::vec4(0.0f, 0.0f, glm::vec2(list.screen))
                  : glm::vec4(-kAll, -kAll, kAll, kAll);
    batches_.clear();
    lastOf_.clear();
    placed_.clear();
}

void UiBatches::Add(const UiQuad& quad, std::uint32_t index) {
    const glm::vec4 reach = Intersect(Covered(quad), screen_);
    if (Empty(reach) || Transparent(quad)) {
        return;
    }
    const UiProgram program = ProgramOf(quad);
    // An outline with nothing inside it (a focus ring) is only its rim, with or without flat
    // insides: no flat program is needed for an inside that draws nothing.
    const bool cut = flatInsides_ || quad.color.w <= 0.0f;
    if (program == UiProgram::Box && cut && AddCutBox(quad, index, reach)) {
        return;
    }
    AddPiece(program, TextureOf(quad), reach, index);
}

// The box shader's colour is exactly the fill wherever the distance to the edge d (negative
// inside) is at most -(outline + 0.5): there the outline's mix and the edge's coverage are
// both 1. Along the straight sides d is the distance to the nearer side; within the corner
// radius of two sides it is rounder, so the flat inside is a cross: the full height between
// the corner columns, the full width between the corner rows. Its edges fall on pixel
// boundaries (a pixel belongs to it when its centre does), so the pieces never share a pixel.
bool UiBatches::AddCutBox(const UiQuad& q, std::uint32_t index, const glm::vec4& reach) {
    const float radius = CornerRadiusOf(q);
    const float edge = std::max(q.outlineWidth, 0.0f) + 0.5f;
    const float corner = std::max(radius, edge);
    const float xa = FirstPixelFrom(q.rect.x + edge);
    const float xc = FirstPixelFrom(q.rect.x + corner);
    const float xd = PixelsUpTo(q.rect.z - corner);
    const float xb = PixelsUpTo(q.rect.z - edge);
    const float ya = FirstPixelFrom(q.rect.y + edge);
    const float yc = FirstPixelFrom(q.rect.y + corner);
    const float yd = PixelsUpTo(q.rect.w - corner);
    const float yb = PixelsUpTo(q.rect.w - edge);
    if (!(xc < xd && yc < yd)) {
        return false;
    }
    const float flat = (xd - xc) * (yb - ya) + ((xc - xa) + (xb - xd)) * (yd - yc);
    if (!(flat >= kMinFlatPixels)) {
        return false;
    }
    const auto piece = [&](UiProgram program, float x0, float y0, float x1, float y1) {
        const glm::vec4 clip = Intersect({x0, y0, x1, y1}, reach);
        if (!Empty(clip)) {
            AddPiece(program, 0, clip, index);
        }
    };
    // The inside first: it may join the flat batch of a backdrop drawn earlier, while the
    // rim, which surrounds it, would keep it from joining anything after the rim's batch.
    if (q.color.w > 0.0f) {
        piece(UiProgram::Flat, xc, ya, xd, yb);
        piece(UiProgram::Flat, xa, yc, xc, yd);
        piece(UiProgram::Flat, xd, yc, xb, yd);
    }
    const float lo = -std::numeric_limits<float>::max();
    const float hi = std::numeric_limits<float>::max();
    piece(UiProgram::Box, lo, lo, hi, ya); // below
    piece(UiProgram::Box, lo, yb, hi, hi); // above
    piece(UiProgram::Box, lo, ya, xa, yb); // left side
    piece(UiProgram::Box, xb, ya, hi, yb); // right side
    piece(UiProgram::Box, xa, ya, xc, yc); // the four corners between the cross's arms
    piece(UiProgram::Box, xa, yd, xc, yb);
    piece(UiProgram::Box, xd, ya, xb, yc);
    piece(UiProgram::Box, xd, yd, xb, yb);
    return true;
}

void UiBatches::AddPiece(UiProgram program, std::uint32_t texture, const glm::vec4& clip,
                         std::uint32_t index) {
    // Walk back over the batches drawn after the one joined; any overlap ends the walk.
    std::size_t target = batches_.size();
    const std::size_t stop =
        batches_.size() > static_cast<std::size_t>(kLookBack) ? batches_.size() - kLookBack : 0;
    for (std::size_t b = batches_.size(); b > stop; --b) {
        const UiBatch& batch = batches_[b - 1];
        if (batch.program == program && batch.texture == texture) {
            target = b - 1;
            break;
        }
        if (Overlaps(b - 1, clip)) {
            break;
        }
    }
    if (target == batches_.size()) {
        batches_.push_back({program, texture, 0, 0, clip});
        lastOf_.push_back(kNone);
    }
    UiBatch& batch = batches_[target];
    batch.bounds = batch.count == 0 ? clip : Union(batch.bounds, clip);
    ++batch.count;
    placed_.push_back({static_cast<std::uint32_t>(target), lastOf_[target], {index, clip}});
    lastOf_[target] = static_cast<std::uint32_t>(placed_.size() - 1);
}

// The batch's bounds first; within them, piece by piece, as long as the batch is small
// enough for that to stay cheap (the union of a row of labels covers what lies between them).
bool UiBatches::Overlaps(std::size_t batch, const glm::vec4& clip) const {
    if (!Overlap(batches_[batch].bounds, clip)) {
        return false;
    }
    if (batches_[batch].count > kExactOverlapPieces) {
        return true;
    }
    for (std::uint32_t i = lastOf_[batch]; i != kNone; i = placed_[i].previous) {
        if (Overlap(placed_[i].piece.clip, clip)) {
            return true;
        }
    }
    return false;
}

void UiBatches::Finish() {
    std::uint32_t first = 0;
    fill_.resize(batches_.size());
    for (std::size_t b = 0; b < batches_.size(); ++b) {
        batches_[b].first = first;
        fill_[b] = first;
        first += batches_[b].count;
    }
    pieces_.resize(first);
    for (const Placed& p : placed_) {
        pieces_[fill_[p.batch]++] = p.piece;
    }
}

} // namespace platform
