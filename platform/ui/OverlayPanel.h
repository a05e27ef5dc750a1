#pragma once
// A component that runs an overlay of its own: it sits on the overlay's canvas object and the
// overlay is open while that canvas is drawn. The back key reaches it the way it reaches every
// screen, through the UiScreen beside it, which presses the overlay's own close control. A
// CoversPanels beside it (left disabled in the scene) is switched with the overlay, so the panels
// it names are off while the overlay is open. The desktop partners' screens, share sheet and
// dialog use it.

#include "platform/scene/Component.h"

namespace platform {

class Canvas;

class OverlayPanel : public Component {
public:
    bool IsOpen() const;

protected:
    void SetOpen(bool open);

private:
    Canvas* Layer() const;
};

} // namespace platform
