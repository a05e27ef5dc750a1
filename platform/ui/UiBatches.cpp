#include "platform/ui/UiBatches.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

constexpr std::uint32_t kLeftOut = std::numeric_limits<std::uint32_t>::max();

// The pixels a quad may touch: its rect (shapes get a pixel of smooth edge around it) inside
// its clip.
glm::vec4 Covered(const UiQuad& q) {
    const float grow = q.kind == UiQuadKind::Shape ? 1.0f : 0.0f;
    return {std::max(q.rect.x - grow, q.clip.x), std::max(q.rect.y - grow, q.clip.y),
            std::min(q.rect.z + grow, q.clip.z), std::min(q.rect.w + grow, q.clip.w)};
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

void UiBatches::Begin(std::size_t quads) {
    batches_.clear();
    order_.clear();
    batchOf_.assign(quads, kLeftOut);
}

void UiBatches::Add(const UiQuad& quad, std::uint32_t index) {
    const UiProgram program = ProgramOf(quad);
    const std::uint32_t texture = TextureOf(quad);
    const glm::vec4 covered = Covered(quad);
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
        if (Overlap(batch.bounds, covered)) {
            break;
        }
    }
    if (target == batches_.size()) {
        batches_.push_back({program, texture, 0, 0, covered});
    }
    UiBatch& batch = batches_[target];
    batch.bounds = batch.count == 0 ? covered : Union(batch.bounds, covered);
    ++batch.count;
    batchOf_[index] = static_cast<std::uint32_t>(target);
}

void UiBatches::Finish() {
    std::uint32_t first = 0;
    fill_.resize(batches_.size());
    for (std::size_t b = 0; b < batches_.size(); ++b) {
        batches_[b].first = first;
        fill_[b] = first;
        first += batches_[b].count;
    }
    order_.resize(first);
    for (std::uint32_t i = 0; i < batchOf_.size(); ++i) {
        if (batchOf_[i] != kLeftOut) {
            order_[fill_[batchOf_[i]]++] = i;
        }
    }
}

} // namespace platform
