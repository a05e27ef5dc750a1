/*
 * Stands in for a physics library: bodies and colliders are only listed by raw pointer, a step
 * does no more than clear forces, and the destructor passes whatever is still registered to
 * Forget.
 */
#include "platform/physics/null/NullPhysicsWorld.h"

#include <algorithm>

namespace platform {

// Components still listed are dereferenced here, so they must outlive the world or be removed
// first.
NullPhysicsWorld::~NullPhysicsWorld() {
    for (Rigidbody* b : bodies_) {
        Forget(*b);
    }
    for (Collider* c : colliders_) {
        Forget(*c);
    }
}

void NullPhysicsWorld::Step(float /*seconds*/) {
    for (Rigidbody* b : bodies_) {
        b->ClearForce();
    }
}

bool NullPhysicsWorld::Raycast(const glm::vec3& /*origin*/, const glm::vec3& /*direction*/,
                               float /*maxDistance*/, uint32_t /*layerMask*/, RaycastHit& /*hit*/) {
    return false;
}

int NullPhysicsWorld::OverlapSphere(const glm::vec3& /*center*/, float /*radius*/,
                                    uint32_t /*layerMask*/, bool /*includeTriggers*/,
                                    std::vector<Collider*>* /*results*/) {
    // The vector is neither cleared nor filled, so only the returned count tells that nothing was
    // found.
    return 0;
}

void NullPhysicsWorld::AddBody(Rigidbody& body) {
    bodies_.push_back(&body);
}

void NullPhysicsWorld::RemoveBody(Rigidbody& body) {
    std::erase(bodies_, &body);
}

void NullPhysicsWorld::AddCollider(Collider& collider) {
    colliders_.push_back(&collider);
}

void NullPhysicsWorld::RemoveCollider(Collider& collider) {
    std::erase(colliders_, &collider);
}

} // namespace platform
