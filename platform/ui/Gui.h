#pragma once
// The immediate-mode drawing pass: labels asked for from a component's OnGUI are drawn that
// frame, over every canvas, and forgotten. Rects are in pixels from the screen's top-left
// corner, y down, as immediate-mode GUIs have them. With no UI system running they are
// dropped.

#include "platform/ui/TextLayout.h"

#include <string_view>

#include <glm/glm.hpp>

namespace platform {

struct GuiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct GuiStyle {
    int fontSize = 14; // pixels
    bool bold = false;
    glm::vec4 color{1.0f};
    TextAlignment alignment = TextAlignment::UpperLeft;
};

class Gui {
public:
    // Draws text in the rect this frame; the text is copied. Allocates nothing once the
    // frame's label storage has grown to its usual size.
    static void Label(const GuiRect& rect, std::string_view text);
    static void Label(const GuiRect& rect, std::string_view text, const GuiStyle& style);
};

} // namespace platform
