/*
 * Keeps one process-wide list of canvases, which the constructor joins and the destructor leaves.
 */
#include "platform/ui/Canvas.h"

#include "platform/scene/GameObject.h"

#include <algorithm>

namespace platform {
namespace {

std::vector<Canvas*>& Registry() {
    // Built on first use, so a canvas made during static initialisation still finds the list.
    static std::vector<Canvas*> canvases;
    return canvases;
}

} // namespace

Canvas::Canvas() {
    Registry().push_back(this);
}

Canvas::~Canvas() {
    std::erase(Registry(), this);
}

const std::vector<Canvas*>& Canvas::All() {
    return Registry();
}

bool Canvas::IsRootCanvas() const {
    // Starts at the parent, so this object's own canvas does not count.
    for (Transform* t = transform().Parent(); t != nullptr; t = t->Parent()) {
        if (t->gameObject().GetComponent<Canvas>() != nullptr) {
            return false;
        }
    }
    return true;
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder);
    t.Field("coversBelow", &Canvas::coversBelow);
    t.Op("Show", &Canvas::Show);
    t.Op("Hide", &Canvas::Hide);
}

} // namespace platform
