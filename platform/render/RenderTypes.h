#pragma once
// Registers the rendering components (MeshRenderer, Camera) and their enumerations.

namespace platform {
class TypeRegistry;
void RegisterRenderTypes(TypeRegistry& registry);
} // namespace platform
