#pragma once
// Shifts or stretches a user-interface element by an amount that grows with the screen's
// aspect ratio (0 on a 4:3 landscape screen, about 45 on 16:9), and publishes that amount
// as DeviceOffset, which places the on-screen joystick and the tutorial hint.
//
// A window can be resized while the game runs: when the screen's size changes, the element
// is moved or stretched again from where the scene put it, as if it had started at the new
// size, and DeviceOffset follows, so the joystick never stays where the old shape put it.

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
    void Update() override;

private:
    // Moves or stretches the element for a screen of this size, replacing what an earlier
    // size applied.
    void Apply(int width, int height);

    glm::vec3 sceneOffset_{0.0f}; // PositionOffset as the scene gave it
    glm::vec3 appliedMove_{0.0f}; // what the position has been moved by
    float appliedStretch_ = 0.0f; // what the width scale has been increased by
    glm::ivec2 appliedSize_{0};   // the screen that was applied for
};
