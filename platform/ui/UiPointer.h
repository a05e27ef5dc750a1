#pragma once
// The one thing the UI needs from input: where the pointer (mouse or first touch) is and what
// its button did this frame. The app fills it from the input system every frame.

#include <glm/glm.hpp>

namespace platform {

struct UiPointer {
    glm::vec2 pos{-1.0f}; // pixels from the screen's bottom-left corner, y up
    bool down = false;    // held now
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
};

} // namespace platform
