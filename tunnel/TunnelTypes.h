#pragma once
// Registers the tunnel's components and enumerations with the type registry.

namespace platform {
class TypeRegistry;
} // namespace platform

void RegisterTunnelTypes(platform::TypeRegistry& registry);
