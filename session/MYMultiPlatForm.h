#pragma once
// Shifts or stretches a user-interface element by an amount that grows with the screen's
// aspect ratio (0 on a 4:3 landscape screen, about 45 on 16:9), and publishes that amount
// as DeviceOffset, which places the on-screen joystick and the tutorial hint.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

class MYMultiPlatForm : public platform::Component {
public:
    glm::vec3 PositionOffset{0.0f};
    bool rightside = true;
    bool center = false;

    // The aspect offset in user-interface units, written by every element that starts.
    static int32_t DeviceOffset;

    static void Describe(platform::TypeBuilder<MYMultiPlatForm>& t);
    // (width / height) x 100 - 133 in 32-bit floats; 0 for a screen with no height.
    static float AspectOffset(int width, int height);

    void Start() override;
};
