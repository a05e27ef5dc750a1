/*
 * Keeps an image's fill amount in range on each write through the setter, and binds the field
 * names used in data to the members.
 */
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace platform {

float ClampFill(float amount) {
    // Tested first because not-a-number fails both comparisons inside std::clamp and would come
    // back unchanged.
    if (std::isnan(amount)) {
        return 0.0f;
    }
    return std::clamp(amount, 0.0f, 1.0f);
}

void UiImage::SetFillAmount(float amount) {
    fillAmount_ = ClampFill(amount);
}

void UiImage::Describe(TypeBuilder<UiImage>& t) {
    t.Field("shape", &UiImage::shape);
    t.Field("fillMethod", &UiImage::fillMethod);
    t.Field("fillAmount", &UiImage::fillAmount_);
    t.Field("fillClockwise", &UiImage::fillClockwise);
    t.Field("fillOrigin", &UiImage::fillOrigin);
    t.Field("cornerRadius", &UiImage::cornerRadius);
    t.Field("ringThickness", &UiImage::ringThickness);
    t.Field("outlineColor", &UiImage::outlineColor);
    t.Field("outlineAlpha", &UiImage::outlineAlpha);
    t.Field("outlineWidth", &UiImage::outlineWidth);
}

} // namespace platform
