#pragma once
// A component that runs an overlay of its own: it sits on the overlay's canvas object, the
// overlay is open while that canvas is drawn, and the back key closes it the way its own Back
// or close control does (OnBack). The desktop partners' screens, share sheet and dialog use it.

#include "platform/scene/Component.h"

namespace platform {

class Canvas;

class OverlayPanel : public Component {
public:
    void Update() override;
    bool IsOpen() const;

protected:
    // What the back key does while the overlay is open.
    virtual void OnBack() = 0;
    void SetOpen(bool open);

private:
    Canvas* Layer() const;
};

} // namespace platform
