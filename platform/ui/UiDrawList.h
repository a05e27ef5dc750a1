#pragma once
// What the UI system hands a drawing backend each frame: quads in drawing order (later ones
// over earlier ones), as plain data. Each quad is a shape (drawn analytically, with smooth
// edges), a glyph from the atlas, or a texture, with its colour, clip rect and shape settings
// already in pixels. Coordinates are pixels from the screen's bottom-left corner.

#include "platform/render/Handles.h"
#include "platform/ui/UiImage.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

enum class UiQuadKind : std::uint8_t { Shape, Glyph, Texture };

struct UiQuad {
    UiQuadKind kind = UiQuadKind::Shape;
    ImageShape shape = ImageShape::Rectangle;
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Top;
    bool fillClockwise = true;
    std::uint16_t page = 0; // atlas page of a glyph
    TextureHandle texture;  // of a Texture quad
    glm::vec4 rect{0.0f};   // x min, y min, x max, y max
    glm::vec4 clip{0.0f};   // drawn only inside this rect (same layout)
    glm::vec4 color{1.0f};  // straight (not premultiplied) alpha
    glm::vec4 outlineColor{0.0f};
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f}; // u0, v0 (top), u1, v1 (bottom)
    float cornerRadius = 0.0f;
    float ringThickness = 0.0f;
    float outlineWidth = 0.0f;
    float fillAmount = 1.0f;
};

struct UiDrawList {
    glm::ivec2 screen{0};
    std::vector<UiQuad> quads;

    void Clear() { quads.clear(); }
};

} // namespace platform
