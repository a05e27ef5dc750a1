#pragma once
// A canvas is one user-interface layer (an overlay): the object it sits on and everything
// under it, laid out over the whole screen and drawn, or not, as a unit. Switching the
// component's enabled flag off hides the layer and stops it taking presses, without touching
// the active flags of the panels inside it; switching its object off does the same.
//
// Canvases at the top (with no canvas above them) are drawn in rising `sortingOrder`, equal
// orders in creation order, each over the ones before; the highest takes a press first. A
// canvas inside another one is part of that layer: its flag hides its own subtree, and its
// sorting order is not used.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>
#include <vector>

namespace platform {

class World;

class Canvas : public Component {
public:
    int32_t sortingOrder = 0;
    // A layer that paints the whole screen itself (a full-screen video): the canvases drawn
    // before it are then neither drawn nor take presses.
    bool coversBelow = false;

    Canvas();
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    static void Describe(TypeBuilder<Canvas>& t);

    // Operations for button wiring: draw the layer, hide it.
    void Show() { SetEnabled(true); }
    void Hide() { SetEnabled(false); }

    // True when no object above this one carries a canvas.
    bool IsRootCanvas() const;

    // Every canvas that exists, in creation order, in any world (template prototypes too);
    // callers filter by world. A canvas leaves the list when its memory goes.
    static const std::vector<Canvas*>& All();
};

} // namespace platform
