#pragma once
// What every drawn user-interface element has: a colour with alpha, and whether it takes
// presses. Image, RawImage and Text derive from it; on its own it draws nothing.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace platform {

class Graphic : public Component {
public:
    glm::vec3 color{1.0f}; // 0..1 per channel
    float alpha = 1.0f;
    // A press on the element's rect lands here (and on a Button above it) and is not passed
    // to what lies under it; it also counts for UiSystem::PointerOverUi.
    bool raycastTarget = true;

    glm::vec4 Rgba() const { return {color, alpha}; }

    static void Describe(TypeBuilder<Graphic>& t);
};

} // namespace platform
