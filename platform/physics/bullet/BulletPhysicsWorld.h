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
// - Queries (rays, sphere overlaps) first take the placement of every collider and body from
//   its transform, all of them on every query: the scene keeps no record of what moved, and
//   taking a placement is a walk up the parents that changes nothing in Bullet unless the
//   object did move. A query therefore costs at least a pass over all colliders.
// - Once warmed up (every shape and pair seen once), a step or a sphere overlap query
//   allocates nothing.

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

    // Sees every collider where its object is now, also between steps.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 uint32_t layerMask, RaycastHit& hit) override;
    // Sees every collider where its object is now, also between steps; shapes whose closest
    // points are within kContactOffset count as overlapping, as they would for a contact.
    // Faces and curved sides are exact; boxes and cylinders have their edges rounded by
    // Bullet's collision margin (0.04), so a sphere grazing an edge reads about 0.017 farther
    // away than it is, one grazing a box's corner about 0.03 (contacts see the same shapes).
    int OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                      bool includeTriggers, std::vector<Collider*>* results) override;

    // Objects held in Bullet (bodies and colliders with their own object); for tests.
    int CollisionObjectCount() const;

protected:
    void Step(float seconds) override;
    void AddBody(Rigidbody& body) override;
    void RemoveBody(Rigidbody& body) override;
    void AddCollider(Collider& collider) override;
    void RemoveCollider(Collider& collider) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
