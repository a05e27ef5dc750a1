#pragma once
// The one thing the UI needs from input: where the pointer (mouse or first touch) is and what
// its button did this frame, and what the keys and the gamepad asked of the menus. The app
// fills both from the input system every frame.

#include <glm/glm.hpp>

namespace platform {

struct UiPointer {
    glm::vec2 pos{-1.0f}; // pixels from the screen's bottom-left corner, y up
    bool down = false;    // held now
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
};

// Menu requests of one frame, each true in the frame it was made.
struct UiNavigation {
    bool back = false;     // the back action
    bool submit = false;   // press the focused control
    bool next = false;     // Tab: the next control in drawing order, wrapping round
    bool previous = false; // Shift+Tab
    // A step in a direction (x right, y up; each -1, 0 or 1): to the nearest control that
    // way, or a step of the focused slider.
    glm::ivec2 move{0};
    // The mouse or a finger was used: the focus is not drawn until a key asks for it again.
    bool pointerUsed = false;
};

} // namespace platform
