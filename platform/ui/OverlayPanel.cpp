#include "platform/ui/OverlayPanel.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CoversPanels.h"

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
    // An overlay hides what lies under it while it is open, as the shop does, instead of
    // letting it show dimmed through its veil.
    if (CoversPanels* covers = gameObject().GetComponent<CoversPanels>()) {
        covers->SetEnabled(open);
    }
}

} // namespace platform
