#pragma once
// Hands the interface the pointer of this frame, as input latched it: the first real touch
// (a finger, the script driver's touch) or else the mouse with its left button; and the
// menu requests of the keys and the gamepad: the back action, arrows and WASD, the d-pad and
// the left stick for moves, Tab and Shift+Tab, Return, Space and the gamepad's A to press.
// The virtual finger that keys move over the joystick is no pointer: it never presses a
// control. While the screen on top takes the direction keys, they steer nothing. Added to
// the world after the input system and before the interface.

#include "platform/input/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"

class UiPointerFeed final : public platform::EngineSystem {
public:
    // A stick counts as pushed for menus past this fraction of its travel.
    static constexpr float kStickStep = 0.5f;

    explicit UiPointerFeed(platform::UiSystem& ui) : ui_(ui) {}
    void BeginFrame() override;

private:
    platform::UiPointer Pointer() const;
    platform::UiNavigation Navigation(bool pointerUsed);

    platform::UiSystem& ui_;
    glm::vec2 lastPointer_{0.0f};
    bool pointerSeen_ = false;
    glm::ivec2 stickStep_{0};
};
