#pragma once
// Registers the game-session components with the type registry; app/ calls it at start-up.

namespace platform {
class TypeRegistry;
}

void RegisterSessionTypes(platform::TypeRegistry& registry);
