#pragma once
// Tints the whole 3D picture towards a colour while its object is active, as a translucent
// full-screen image laid over the scene under the interface would: every pixel the cameras
// draw becomes picture * (1 - alpha) + color * alpha. It is done in the 3D pass itself, so no
// layer is blended over the screen (a menu's dimmed backdrop costs nothing per pixel). It
// tints the cameras' pictures only: an interface drawn after them is not tinted. Several
// active tints apply one over the other in the order they were switched on.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace platform {

class ScreenTint : public Component {
public:
    glm::vec3 color{0.0f}; // 0..1 per channel
    float alpha = 0.5f;    // 0 leaves the picture as it is, 1 paints it all `color`

    // Leaves the active list even when it goes without being switched off first.
    ~ScreenTint() override;

    static void Describe(TypeBuilder<ScreenTint>& t);

    void OnEnable() override;
    void OnDisable() override;

    // What the active tints do together, as picture * a + rgb (values clamped to 0..1; a tint
    // with a value that is not a number does nothing); (0, 0, 0, 1) when none is active.
    static glm::vec4 Combined();
};

} // namespace platform
