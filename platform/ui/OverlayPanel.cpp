#include "platform/ui/OverlayPanel.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

namespace platform {

Canvas* OverlayPanel::Layer() const {
    return gameObject().GetComponent<Canvas>();
}

bool OverlayPanel::IsOpen() const {
    const Canvas* layer = Layer();
    return layer != nullptr && layer->Enabled();
}

void OverlayPanel::SetOpen(bool open) {
    if (Canvas* layer = Layer()) {
        layer->SetEnabled(open);
    }
}

} // namespace platform
