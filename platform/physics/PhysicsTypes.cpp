#include "platform/physics/PhysicsTypes.h"

#include "platform/physics/Physics.h"

namespace platform {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Enum<RigidbodyInterpolation>("RigidbodyInterpolation",
                                          {{"None", 0}, {"Interpolate", 1}});
    registry.Register<Rigidbody>("Rigidbody");
    // The base first, so that the shapes inherit its fields (isTrigger, center).
    registry.RegisterAbstract<Collider>("Collider");
    registry.Register<SphereCollider, Collider>("SphereCollider");
    registry.Register<BoxCollider, Collider>("BoxCollider");
    registry.Register<CylinderCollider, Collider>("CylinderCollider");
}

} // namespace platform
