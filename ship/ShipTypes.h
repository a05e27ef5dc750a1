#pragma once
// Registers the player-ship components and the ship's enumerations with the type registry;
// app/ calls it at start-up, after the session types.

namespace platform {
class TypeRegistry;
}

void RegisterShipTypes(platform::TypeRegistry& registry);
