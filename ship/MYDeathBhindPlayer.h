#pragma once
// Removes its object once the ship has flown past it (the ship's z is beyond the object's).

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

class MYDeathBhindPlayer : public platform::Component {
public:
    // Compares with the ship object MYSpawnManager::player; nothing without a ship.
    void Update() override;
};
