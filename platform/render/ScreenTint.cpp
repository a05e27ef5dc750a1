/*
 * Keeps a list of enabled tints and folds them into one multiply-and-add. Enabling appends to the
 * list, disabling or destruction erases from it, and the fold follows list order.
 */
#include "platform/render/ScreenTint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {
std::vector<ScreenTint*>& ActiveTints() {
    static std::vector<ScreenTint*> list;
    return list;
}
} // namespace

ScreenTint::~ScreenTint() {
    std::erase(ActiveTints(), this);
}

void ScreenTint::Describe(TypeBuilder<ScreenTint>& t) {
    t.Field("color", &ScreenTint::color);
    t.Field("alpha", &ScreenTint::alpha);
}

void ScreenTint::OnEnable() {
    ActiveTints().push_back(this);
}

void ScreenTint::OnDisable() {
    std::erase(ActiveTints(), this);
}

glm::vec4 ScreenTint::Combined() {
    glm::vec4 tint(0.0f, 0.0f, 0.0f, 1.0f);
    for (const ScreenTint* t : ActiveTints()) {
        // A script may set anything; a NaN would black out the whole picture.
        const glm::vec3& c = t->color;
        // One sum tests all four values, since a NaN or infinity in one of them carries through.
        if (!std::isfinite(t->alpha + c.x + c.y + c.z)) {
            continue;
        }
        const float a = std::clamp(t->alpha, 0.0f, 1.0f);
        const glm::vec3 rgb = glm::clamp(t->color, glm::vec3(0.0f), glm::vec3(1.0f));
        // Black at 0.5, then white at 0.5: (0, 0, 0, 0.5) becomes (0.5, 0.5, 0.5, 0.25).
        tint = glm::vec4(glm::vec3(tint) * (1.0f - a) + rgb * a, tint.w * (1.0f - a));
    }
    return tint;
}

} // namespace platform
