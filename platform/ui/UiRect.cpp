/*
 * Turns anchors, pivot and size into rectangles, and a screen's pixels and safe insets into a
 * canvas scale. CanvasMetrics::For supplies the root canvas and its pixel mapping, and PlaceRect
 * places one element inside whatever parent rect it is handed. Both compute from their arguments
 * alone and keep no state between calls.
 */
#include "platform/ui/UiRect.h"

#include <algorithm>

namespace platform {

UiBox Intersect(const UiBox& a, const UiBox& b) {
    return {glm::max(a.min, b.min), glm::min(a.max, b.max)};
}

CanvasMetrics CanvasMetrics::For(glm::ivec2 screenPixels, const SafeInsets& insets) {
    CanvasMetrics m;
    m.screen = glm::max(screenPixels, glm::ivec2(1));
    // The low insets are clamped first and the high ones against what is left, so at least one
    // pixel remains on each axis: 100 pixels with insets 70 and 60 give low 70, high 29 and a safe
    // width of 1.
    const glm::ivec2 low = glm::clamp(glm::ivec2(insets.left, insets.bottom), glm::ivec2(0),
                                      m.screen - 1);
    const glm::ivec2 high = glm::clamp(glm::ivec2(insets.right, insets.top), glm::ivec2(0),
                                       m.screen - 1 - low);
    const glm::vec2 safe = glm::vec2(m.screen - low - high);
    m.origin = glm::vec2(low);
    m.size = safe;
    // The exact reference extent on the side that fits, so a landscape layout lands on the
    // same pixels as it always has.
    if (safe.x * kReferenceHeight >= safe.y * kReferenceWidth) {
        m.scale = safe.y / kReferenceHeight;
        m.referenceSize = {safe.x / m.scale, kReferenceHeight};
    } else {
        // A 768 x 1024 portrait screen gets scale 0.75 and a canvas of 1024 x 1365.3 units.
        m.scale = safe.x / kReferenceWidth;
        m.referenceSize = {kReferenceWidth, safe.y / m.scale};
    }
    return m;
}

UiPlacement PlaceRect(const UiBox& parent, const glm::vec2& anchorMin, const glm::vec2& anchorMax,
                      const glm::vec2& pivot, const glm::vec2& sizeDelta, const glm::vec2& offset) {
    const glm::vec2 size = parent.Size();
    const glm::vec2 aMin = parent.min + size * anchorMin;
    const glm::vec2 aMax = parent.min + size * anchorMax;
    const glm::vec2 rectSize = (aMax - aMin) + sizeDelta;
    UiPlacement out;
    out.pivotPoint = aMin + (aMax - aMin) * pivot + offset;
    out.rect.min = out.pivotPoint - rectSize * pivot;
    out.rect.max = out.pivotPoint + rectSize * (glm::vec2(1.0f) - pivot);
    return out;
}

void UiRect::Describe(TypeBuilder<UiRect>& t) {
    t.Field("anchorMin", &UiRect::anchorMin);
    t.Field("anchorMax", &UiRect::anchorMax);
    t.Field("pivot", &UiRect::pivot);
    t.Field("anchoredPosition", &UiRect::anchoredPosition);
    t.Field("sizeDelta", &UiRect::sizeDelta);
}

} // namespace platform
