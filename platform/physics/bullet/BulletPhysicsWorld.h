#pragma once
// The physics world over Bullet. Each fixed step: placements, shapes and body settings are
// taken from the components; Bullet steps once by exactly the fixed step; dynamic bodies are
// written back; contacts are compared with the previous step's and the new ones reported.
//
// What it takes care of, so that callers need not:
// - Collision filters are explicit: bodies (kinematic or dynamic) meet bodies and colliders
//   without a body; colliders without a body never meet each other.
// - A contact counts when the pair's manifold holds a point within kContactOffset, so that
//   triggers are real shape overlaps, not bounding boxes. Contacts are collected after each
//   of Bullet's internal steps and once more where the bodies ended up, so that a body is
//   reported in the very step it arrives.
// - Dynamic bodies use continuous collision detection; any body that moves more than about
//   half its size in one step (kinematic ones moved by their transform included) is also
//   swept from where it was to where it is, so that it cannot cross a thin collider or a
//   trigger unseen. A jump of more than kMaxSweep in one step counts as a teleport.
// - Once warmed up (every shape and pair seen once), a step allocates nothing.

#include "platform/physics/Physics.h"

#include <memory>

namespace platform {

class BulletPhysicsWorld final : public PhysicsWorld {
public:
    // Closest points this far apart already count as touching.
    static constexpr float kContactOffset = 0.01f;
    // Longest move of a body in one step that is still swept for crossings.
    static constexpr float kMaxSweep = 20.0f;

    BulletPhysicsWorld();
    ~BulletPhysicsWorld() override;

    void FixedStep(float seconds) override;
    // Sees every collider where its object is now, also between steps.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 uint32_t layerMask, RaycastHit& hit) override;

    // Objects held in Bullet (bodies and colliders with their own object); for tests.
    int CollisionObjectCount() const;

protected:
    void AddBody(Rigidbody& body) override;
    void RemoveBody(Rigidbody& body) override;
    void AddCollider(Collider& collider) override;
    void RemoveCollider(Collider& collider) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
