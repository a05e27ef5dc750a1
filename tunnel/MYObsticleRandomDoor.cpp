/*
 * Draws one child index through LayoutDraw and writes DisableMovement on each child's
 * MYObsticleScript, whose Update reads it before moving.
 */
#include "tunnel/MYObsticleRandomDoor.h"

#include "platform/log/Log.h"
#include "tunnel/LayoutRandom.h"
#include "tunnel/MYObsticleScript.h"

void MYObsticleRandomDoor::Describe(platform::TypeBuilder<MYObsticleRandomDoor>& /*t*/) {}

void MYObsticleRandomDoor::Start() {
    platform::Transform& group = transform();
    const int32_t count = group.ChildCount();
    if (count == 0) {
        // Nothing to choose from; no number is drawn.
        return;
    }
    // Both ends are included, so 3 children give 0, 1 or 2. A child without the script counts too;
    // if it is drawn, all scripted parts freeze.
    const int32_t chosen = LayoutDraw(*this, LayoutChoice::Door, 0, count - 1);
    for (int32_t i = 0; i < count; ++i) {
        platform::GameObject& child = group.GetChild(i)->gameObject();
        auto* part = child.GetComponent<MYObsticleScript>();
        if (part == nullptr) {
            platform::Log::Warning("MYObsticleRandomDoor: child \"" + child.Name() + "\" of \"" +
                                   gameObject().Name() + "\" has no MYObsticleScript");
            continue;
        }
        part->DisableMovement = i != chosen;
    }
}
