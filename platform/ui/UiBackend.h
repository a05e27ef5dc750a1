#pragma once
// Draws the UI's draw list over the frame already on screen (after the 3D pass). Backends:
// null/ draws nothing (the headless runtime and the tests); gl/ draws with OpenGL.

#include "platform/ui/FontAtlas.h"
#include "platform/ui/UiDrawList.h"

namespace platform {

class UiBackend {
public:
    virtual ~UiBackend() = default;
    // Draws the quads in order; atlas pages that changed since the last call are uploaded
    // first. Allocates nothing once the list has stopped growing.
    virtual void Draw(const UiDrawList& list, const FontAtlas& atlas) = 0;
    // Draw calls the last Draw made (UiBatches: one per batch).
    virtual int LastDrawCalls() const = 0;
};

} // namespace platform
