/*
 * Walks from the drawing component up through its parents, folding each sibling index into a hash,
 * until it meets an object with a MYTunnel. If that piece has dailyLayout set, its layoutSeed and
 * the hash seed a fresh generator for a single draw. Otherwise, or with no piece within kMaxDepth
 * levels, the number comes from the shared source.
 */
#include "tunnel/LayoutRandom.h"

#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "tunnel/MYTunnel.h"

namespace {

// Deeper than any obstacle's tree; a loop in the hierarchy cannot keep the walk going.
constexpr int kMaxDepth = 32;

// The child's index under its parent, or 0 without one.
uint64_t SiblingIndex(const platform::Transform& child) {
    const platform::Transform* parent = child.Parent();
    if (parent == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < parent->ChildCount(); ++i) {
        if (parent->GetChild(i) == &child) {
            return static_cast<uint64_t>(i);
        }
    }
    return 0;
}

uint64_t Mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash * 0xBF58476D1CE4E5B9ull;
}

} // namespace

int32_t LayoutDraw(const platform::Component& drawer, LayoutChoice choice, int32_t lo, int32_t hi) {
    const platform::Transform* at = &drawer.gameObject().transform();
    uint64_t path = 0;
    for (int depth = 0; at != nullptr && depth < kMaxDepth; ++depth) {
        if (const auto* piece = at->gameObject().GetComponent<MYTunnel>()) {
            if (!piece->dailyLayout) {
                break;
            }
            platform::Random source;
            source.Seed(Mix(piece->layoutSeed, path), static_cast<uint64_t>(choice));
            return source.Range(lo, hi);
        }
        // The path is built from sibling positions, not names, so reordering an obstacle's
        // children changes what a daily piece draws.
        path = Mix(path, SiblingIndex(*at) + 1);
        at = at->Parent();
    }
    return platform::Random::Shared().Range(lo, hi);
}
