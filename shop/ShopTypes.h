#pragma once
// Registers the ship shop's components with the type registry; app/ calls it at start-up.

namespace platform {
class TypeRegistry;
}

void RegisterShopTypes(platform::TypeRegistry& registry);
