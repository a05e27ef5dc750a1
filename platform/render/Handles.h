#pragma once
// Opaque names for what a renderer holds on the graphics side. Zero never names anything, so
// a default-constructed handle reads as "none" and a material without a texture draws plain.

#include <cstdint>

namespace platform {

struct MeshHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const MeshHandle&) const = default;
};

struct TextureHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureHandle&) const = default;
};

} // namespace platform
