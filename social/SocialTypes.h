#pragma once
// Registers the game-services and sharing components with the type registry; app/ calls it
// at start-up.

namespace platform {
class TypeRegistry;
}

void RegisterSocialTypes(platform::TypeRegistry& registry);
