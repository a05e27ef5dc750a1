#pragma once
// Rect layout of user-interface elements, in the common engine's terms (anchors, pivot, size,
// position), and the canvas scaling from the 1024 x 768 reference screen.
//
// Units. Layout is done in reference units: a canvas always covers the whole screen. On a
// screen at least as wide as 4:3 it is 768 units high and screenWidth / scale units wide,
// where scale = screenHeight / 768 pixels per unit (1024 x 768 on a 4:3 screen, 1365.3 x 768
// on 16:9, 1664 x 768 at 2340 x 1080): an element keeps its height and wider screens get more
// room at the sides. A narrower screen (portrait, or a window dragged thin) would cut the
// 1024-unit-wide layout at the sides, so there the canvas is 1024 units wide instead, with
// scale = screenWidth / 1024, and taller than 768: the layout shrinks to fit the width and
// gains room above and below, where the corner controls then sit clear of the centred ones.
// Coordinates grow right and up from the bottom-left corner; pixel rects use the same
// orientation (the bottom-left pixel is (0, 0)).
//
// The rule, for an element inside its parent's rect P (min corner P.min, size P.size):
//
//   anchor box   A.min = P.min + P.size * anchorMin,  A.max = P.min + P.size * anchorMax
//   size         S     = (A.max - A.min) + sizeDelta
//   pivot point  Q     = A.min + (A.max - A.min) * pivot + anchoredPosition + localPosition
//   rect         R     = from Q - S * pivot  to  Q + S * (1 - pivot)
//
// and then the object's transform local scale (x, y) scales R, and everything under it,
// about Q. So the transform's local position is an extra offset in the parent's reference
// units (what screen-adaptation components add to), and its local scale a scale of the rect
// (what panel transitions and width stretches write). Children are laid out in R before the
// scale, so a scaled panel shrinks as a whole. Only x and y are used: z of the vec3 fields
// and of the transform, and the transform's rotation, are ignored.
//
// An object under a canvas without a UiRect takes its parent's whole rect (anchors 0..1, no
// size delta, pivot in the centre), still moved and scaled by its transform, so plain objects
// can group elements and panels can be switched as a unit.

#include "platform/scene/Component.h"
#include "platform/screen/Screen.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace platform {

// An axis-aligned rect given by its two corners.
struct UiBox {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    // Inclusive of the min edges, exclusive of the max edges, so neighbours never both hit.
    bool Contains(const glm::vec2& p) const {
        return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
    }
    bool operator==(const UiBox&) const = default;
};

// The common part of two rects; empty (max <= min) when they do not overlap.
UiBox Intersect(const UiBox& a, const UiBox& b);

// How the reference layout maps onto a screen of the given size in pixels.
struct CanvasMetrics {
    static constexpr float kReferenceWidth = 1024.0f;
    static constexpr float kReferenceHeight = 768.0f;

    glm::ivec2 screen{0};          // pixels
    float scale = 1.0f;            // pixels per reference unit
    glm::vec2 referenceSize{0.0f}; // the canvas in reference units
    glm::vec2 origin{0.0f};        // the canvas's bottom-left corner, in pixels
    glm::vec2 size{0.0f};          // the canvas in pixels: the safe rectangle

    // A screen with no pixels is treated as 1 x 1 so nothing divides by zero. The canvas is
    // the safe rectangle inside `insets`, so every control keeps inside it; it is the
    // reference height high, or on a rectangle narrower than 4:3 the reference width wide.
    static CanvasMetrics For(glm::ivec2 screenPixels, const SafeInsets& insets = {});
};

// Where an element goes inside `parent`, before its transform's scale: the rect R and the
// pivot point Q of the rule above. `offset` is anchoredPosition + the transform's position.
struct UiPlacement {
    UiBox rect;
    glm::vec2 pivotPoint{0.0f};
};
UiPlacement PlaceRect(const UiBox& parent, const glm::vec2& anchorMin, const glm::vec2& anchorMax,
                      const glm::vec2& pivot, const glm::vec2& sizeDelta, const glm::vec2& offset);

class UiRect : public Component {
public:
    glm::vec3 anchorMin{0.5f, 0.5f, 0.0f};
    glm::vec3 anchorMax{0.5f, 0.5f, 0.0f};
    // In the rect's own normalised coordinates: (0, 0) bottom-left, (1, 1) top-right; values
    // outside [0, 1] put the pivot outside the rect.
    glm::vec3 pivot{0.5f, 0.5f, 0.0f};
    glm::vec3 anchoredPosition{0.0f};
    glm::vec3 sizeDelta{100.0f, 100.0f, 0.0f};

    static void Describe(TypeBuilder<UiRect>& t);

    // The element's rect in pixels as last drawn, after every transform on the way down;
    // all zero until the UI system has laid it out once. What a press is tested against.
    const UiBox& ScreenRect() const { return screenRect_; }
    // R of the rule above as last laid out, in the parent's reference units.
    const UiBox& LocalRect() const { return localRect_; }

private:
    friend class UiSystem;
    UiBox screenRect_;
    UiBox localRect_;
};

} // namespace platform
