#pragma once
// Removes its object `destroyTime` seconds of game time after the object first starts; for
// short-lived effects such as the crash burst.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class MYDestroyParlicle : public platform::Component {
public:
    float destroyTime = 5.0f;

    static void Describe(platform::TypeBuilder<MYDestroyParlicle>& t);

    // Schedules the destruction of the own object.
    void Start() override;
};
