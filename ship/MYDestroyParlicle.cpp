#include "ship/MYDestroyParlicle.h"

#include "platform/scene/World.h"

void MYDestroyParlicle::Describe(platform::TypeBuilder<MYDestroyParlicle>& t) {
    t.Field("destroyTime", &MYDestroyParlicle::destroyTime);
}

// The delay counts game time, so a paused game keeps its effects.
void MYDestroyParlicle::Start() {
    platform::Destroy(&gameObject(), destroyTime);
}
