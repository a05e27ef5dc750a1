#pragma once
// An image element (scene type "Image"): a shape drawn in its colour over the element's rect,
// with an optional outline and a fill amount that shows only part of it. Shapes are drawn
// analytically with smooth edges at any size, so no picture files are needed:
//
//   RECTANGLE  the whole rect
//   ROUNDED    the rect with corners of `cornerRadius` units (at most half the short side)
//   CIRCLE     the ellipse inside the rect (a circle in a square rect)
//   RING       the outer `ringThickness` units of that ellipse
//
// The fill: RADIAL shows the sector from `fillOrigin` turning `fillClockwise` or not by
// fillAmount x 360 degrees; HORIZONTAL shows fillAmount of the width from the LEFT (or RIGHT)
// edge; NONE shows all. The fill amount is kept within [0, 1]: SetFillAmount clamps every
// write, and values written straight into the field from data (scene file, script driver)
// are clamped when the component wakes and by the UI system's next pass.
//
// The class is UiImage in C++ so that it does not clash with the pixel Image of the renderer.

#include "platform/ui/Graphic.h"

namespace platform {

enum class ImageShape { Rectangle, Rounded, Circle, Ring };
enum class FillMethod { None, Radial, Horizontal };
enum class FillOrigin { Bottom, Right, Top, Left };

class UiImage : public Graphic {
public:
    ImageShape shape = ImageShape::Rectangle;
    FillMethod fillMethod = FillMethod::None;
    bool fillClockwise = true;
    FillOrigin fillOrigin = FillOrigin::Top;
    float cornerRadius = 16.0f;  // reference units
    float ringThickness = 12.0f; // reference units
    glm::vec3 outlineColor{1.0f};
    float outlineAlpha = 1.0f;
    float outlineWidth = 0.0f; // reference units, drawn inside the shape's edge

    float FillAmount() const { return fillAmount_; }
    // Clamps into [0, 1]; not-a-number reads as 0.
    void SetFillAmount(float amount);

    void Awake() override { SetFillAmount(fillAmount_); }

    static void Describe(TypeBuilder<UiImage>& t);

private:
    friend class UiSystem;
    float fillAmount_ = 1.0f;
};

// The clamp SetFillAmount applies.
float ClampFill(float amount);

} // namespace platform
