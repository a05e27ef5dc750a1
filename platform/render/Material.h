#pragma once
// How a surface looks. Materials are plain values held through shared pointers: many mesh
// renderers share one, and a component that changes a material for its own object takes a
// Clone() first so the others keep theirs. The draw list refers to materials by address,
// and opaque objects batch only when they share the very same material object.

#include <memory>

#include <glm/glm.hpp>

#include "platform/render/Handles.h"

namespace platform {

struct Material {
    // Base colour, multiplied by the texture when there is one; alpha counts only for
    // transparent materials.
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // Light the surface gives off itself, as a multiple of its colour: 0 is a plain surface,
    // 1 shows at least the full colour even in the dark (neon strips, engine glow). A result
    // brighter than the screen can show is scaled down as a whole, keeping its hue. Fog
    // still covers emissive surfaces. Unlit materials ignore it.
    float emission = 0.0f;
    // Lit surfaces take the key light and ambient; unlit ones show their colour as is.
    bool lit = true;
    // Transparent surfaces blend by alpha, are drawn after the opaque ones, back to front,
    // and do not write depth.
    bool transparent = false;
    // Both sides drawn (flat veils, quads seen from behind); otherwise back faces are culled.
    bool doubleSided = false;
    TextureHandle texture{};
    // Rim light of a lit surface: its colour, and in w its strength (0 none, 1 the full colour
    // where the surface is seen edge-on). What keeps a dark hull readable on a dark ground.
    glm::vec4 rim{0.0f};

    // An independent copy, for a component that is about to change its object's look.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

using MaterialRef = std::shared_ptr<Material>;

inline MaterialRef MakeMaterial(glm::vec4 color, float emission = 0.0f, bool lit = true,
                                bool transparent = false) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->emission = emission;
    m->lit = lit;
    m->transparent = transparent;
    return m;
}

} // namespace platform
