#pragma once
// A physics world that holds nothing: bodies keep the velocities they are given but do not
// move, no contacts are reported, every ray misses and every overlap query finds nothing. For
// a runtime built without a physics library, and for tests of code that only needs the
// components to exist.

#include "platform/physics/Physics.h"

namespace platform {

class NullPhysicsWorld final : public PhysicsWorld {
public:
    ~NullPhysicsWorld() override;

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 uint32_t layerMask, RaycastHit& hit) override;
    // Finds nothing.
    int OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                      bool includeTriggers, std::vector<Collider*>* results) override;

protected:
    // Forces are dropped, as a step would have used them up.
    void Step(float seconds) override;
    void AddBody(Rigidbody& body) override;
    void RemoveBody(Rigidbody& body) override;
    void AddCollider(Collider& collider) override;
    void RemoveCollider(Collider& collider) override;

private:
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
};

} // namespace platform
