#pragma once
// Registers the physics components under the names scene files use: "Rigidbody",
// "SphereCollider", "BoxCollider", "CylinderCollider" (and the abstract "Collider", so that
// a reference to any collider can be named in data). app/ calls this once at start-up.

#include "platform/scene/TypeRegistry.h"

namespace platform {

void RegisterPhysicsTypes(TypeRegistry& registry);

} // namespace platform
