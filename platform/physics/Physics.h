#pragma once
// Rigid-body physics: the Rigidbody and collider components the game puts on objects, ray
// casts, and the interface of the physics world that steps them. The Bullet world lives in
// bullet/, a do-nothing world in null/; game code sees only this header.
//
// The transform is the truth. Before every physics step, and before every query (ray cast,
// sphere overlap), the world takes the placement of each collider and kinematic body from its
// object, however it got there (moved by code, by a parent, teleported); after the step it
// writes dynamic bodies back to their objects.
//
// Contacts that begin in a step are reported after it, once per pair of colliders:
// OnCollisionEnter(Collision) on every active, enabled component of both colliders' objects,
// or OnTriggerEnter(Collider&) when either collider is a trigger. The Collision names the
// other side (its collider, that collider's object and transform), a point on the other's
// surface and the normal there, pointing from the other side toward this one. A pair that
// stays in contact gives nothing more; one that separates and touches again is new. At least
// one side needs a Rigidbody (kinematic or not): two colliders without a body are never
// tested. Every layer meets every other. A handler may destroy objects or switch colliders
// off; a collider that is gone or off hears nothing more, nor does its partner about it.
//
// A Rigidbody moves the first solid collider of its own object. Its object's other colliders
// and those of its children follow their transforms like any collider without a body, but
// never meet the body's own colliders and count as the body's side in the rule above. Which
// body a collider belongs to is settled when the collider or the body is switched on; a
// collider moved under another body later is switched off and on to change sides.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/scene/World.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace platform {

class PhysicsWorld;

// Where a ray met a collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    // The surface normal at the point, facing the ray's origin.
    glm::vec3 normal{0.0f};
    // From the ray's origin to the point.
    float distance = 0.0f;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
};

// How a body's transform reads between fixed steps.
enum class RigidbodyInterpolation : int32_t {
    // The pose after the last physics step: at 60 frames a second over 50 steps, one frame
    // in six shows the same pose as the one before.
    None = 0,
    // The pose blended between the last two physics poses by how far the game time has gone
    // into the next step, so the body moves on in every frame, one step behind the physics.
    Interpolate = 1,
};

// A body that moves by velocity and forces (dynamic), or by its transform (kinematic). Its
// velocity and angular velocity read as the values after the last physics step, or as last
// set since.
//
// Interpolation: from the end of a frame's fixed steps to the start of the next frame's, an
// interpolated body's transform (local position and rotation) holds the blended pose, and
// Update, LateUpdate, cameras and rendering see that. Before the next fixed step, and around
// every ray cast and overlap query, the physics pose is put back exactly, so what the fixed
// steps compute is the same with interpolation on or off. A placement set from code outside
// the fixed steps (or a jump of more than kSnapDistance within one) is a teleport: the body
// is there at once, with nothing blended across the jump.
class Rigidbody : public Component {
public:
    // A longer move in one step is a teleport, not motion to be blended.
    static constexpr float kSnapDistance = 20.0f;

    // Scene values, under the common engine's names.
    float mass = 1.0f;
    // Linear and angular drag per second: each step the speed is divided by (1 + drag * dt).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

    static void Describe(TypeBuilder<Rigidbody>& t);

    // The world position of the last physics step (or of the last teleport), whatever the
    // transform shows between steps.
    glm::vec3 PhysicsPosition() const;

    // Units per second, world axes.
    glm::vec3 velocity() const { return velocity_; }
    void SetVelocity(const glm::vec3& v) { velocity_ = v; }
    // Radians per second about the world axes.
    glm::vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(const glm::vec3& w) { angularVelocity_ = w; }
    // A continuous force (mass times units per second squared) acting through the centre
    // during the next physics step; forces added before one step add up. A kinematic body
    // ignores them.
    void AddForce(const glm::vec3& force) { force_ += force; }
    // A kinematic body follows its transform and ignores velocity, forces and gravity; the
    // switch takes effect at the next physics step.
    bool IsKinematic() const { return isKinematic; }
    void SetKinematic(bool kinematic) { isKinematic = kinematic; }
    void SetUseGravity(bool on) { useGravity = on; }

    // The forces added since the last step (for backends).
    const glm::vec3& PendingForce() const { return force_; }
    void ClearForce() { force_ = glm::vec3(0.0f); }

    // The body joins the current physics world while its object is active and it is enabled.
    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

private:
    friend class PhysicsWorld;
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // After a physics step: the transform is the newest physics pose.
    void RecordPhysicsPose();
    // Between steps: the transform shows the blend of the last two physics poses.
    void ShowBlendedPose(float fraction);
    // Before a step or a query: the physics pose is back, or the placement that code gave
    // the transform since it was shown, which becomes the physics pose (a teleport).
    void TakeBackPhysicsPose();

    Pose previous_;
    Pose physics_;
    Pose shown_;
    bool posesKnown_ = false;
    bool showing_ = false;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};
    PhysicsWorld* world_ = nullptr;
    void* handle_ = nullptr;
    bool live_ = false;
};

// The shape a collider has in the world: its dimensions with the object's world scale
// applied, and what was wrong with the scene values, if anything.
struct ColliderShape {
    enum class Kind { Sphere, Box, Cylinder };
    Kind kind = Kind::Sphere;
    // Sphere: (r, r, r). Box: half the size. Cylinder: half the height along `axis`, the
    // radius along the other two.
    glm::vec3 halfExtents{0.0f};
    // Cylinder: 0 = x, 1 = y, 2 = z.
    int axis = 1;
    // Text of a problem with the scene values that was worked around; null when none.
    const char* problem = nullptr;

    // A change of problem counts as a change, so that each new one is logged once.
    bool operator==(const ColliderShape& o) const {
        return kind == o.kind && halfExtents == o.halfExtents && axis == o.axis &&
               problem == o.problem;
    }
};

// A volume of an object that touches other colliders and stops rays. Its centre and size are
// in the object's space and follow the object's world scale. A trigger reports overlaps
// (OnTriggerEnter), is never pushed or pushes, and is not hit by rays. Switched off
// (SetEnabled(false)), a collider takes no part in contacts or rays until switched on again;
// if it still touches something then, that is a new contact.
class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};

    static void Describe(TypeBuilder<Collider>& t);

    // The world shape for an object whose world scale is `lossyScale`.
    virtual ColliderShape WorldShape(const glm::vec3& lossyScale) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    void* handle_ = nullptr;
    bool live_ = false;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void Describe(TypeBuilder<SphereCollider>& t);
    // The radius grows with the largest of the three scale factors.
    ColliderShape WorldShape(const glm::vec3& lossyScale) const override;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    static void Describe(TypeBuilder<BoxCollider>& t);
    ColliderShape WorldShape(const glm::vec3& lossyScale) const override;
};

class CylinderCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    // The axis the height runs along: 0 = x, 1 = y, 2 = z.
    int32_t direction = 1;
    static void Describe(TypeBuilder<CylinderCollider>& t);
    // The height follows the scale along the axis, the radius the larger of the other two.
    ColliderShape WorldShape(const glm::vec3& lossyScale) const override;
};

// The engine side of physics: a world that holds the bodies and colliders of active objects,
// steps them after every FixedUpdate (EngineSystem::FixedStep) and reports contacts. One world
// is current at a time; app/ installs it and adds it to the scene world as a system.
class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld() = default;
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Interpolated bodies take back their physics pose before the steps, record it after
    // each one and show the blend after the last (see Rigidbody); the backend's own step is
    // Step.
    void BeginFixedSteps() final;
    void FixedStep(float seconds) final;
    void EndFixedSteps(float fraction) final;

    // While a query runs, interpolated bodies stand at their physics pose.
    class PhysicsPoses {
    public:
        PhysicsPoses();
        ~PhysicsPoses();
        PhysicsPoses(const PhysicsPoses&) = delete;
        PhysicsPoses& operator=(const PhysicsPoses&) = delete;

    private:
        bool wasShowing_;
    };

    // The world components join; null when none is installed (then bodies and colliders
    // simply wait: they join a world installed later).
    static PhysicsWorld* Current();
    // Installs `world` (or none): every enabled body and collider of an active object leaves
    // the previous world and joins this one.
    static void SetCurrent(PhysicsWorld* world);

    // The closest solid collider along the ray within maxDistance whose object's layer is in
    // layerMask. `direction` is a unit vector and maxDistance is finite and positive (the
    // caller, Physics::Raycast, sees to both).
    virtual bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                         uint32_t layerMask, RaycastHit& hit) = 0;
    // The colliders whose world shape overlaps the sphere (see Physics::OverlapSphere),
    // appended to `results`, each once; with results null the search ends at the first one.
    // Returns how many were found (at most 1 when results is null). The centre is finite and
    // the radius finite and positive (Physics::OverlapSphere and CheckSphere see to both).
    virtual int OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                              bool includeTriggers, std::vector<Collider*>* results) = 0;

protected:
    // One physics step of exactly `seconds`, then its contacts.
    virtual void Step(float seconds) = 0;

    // Calls from the components while this world is current. Add comes when the component
    // is switched on with its object active; Remove when it is switched off, its object is
    // deactivated or destroyed, or the world is replaced, and must take effect at once.
    virtual void AddBody(Rigidbody& body) = 0;
    virtual void RemoveBody(Rigidbody& body) = 0;
    virtual void AddCollider(Collider& collider) = 0;
    virtual void RemoveCollider(Collider& collider) = 0;

    // A backend's own record of a component, kept on the component for O(1) lookups.
    static void*& Handle(Rigidbody& body) { return body.handle_; }
    static void*& Handle(Collider& collider) { return collider.handle_; }
    static void* Handle(const Rigidbody& body) { return body.handle_; }
    static void* Handle(const Collider& collider) { return collider.handle_; }
    // A backend that goes away while it still holds components calls these for each, so
    // that they no longer point at it (they join the next world installed).
    static void Forget(Rigidbody& body);
    static void Forget(Collider& collider);

private:
    friend class Rigidbody;
    friend class Collider;
    static void Join(Rigidbody& body);
    static void Leave(Rigidbody& body);
    static void Join(Collider& collider);
    static void Leave(Collider& collider);
};

// The game's entry points, in the common engine's terms.
struct Physics {
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    // Gravity of dynamic bodies that use it, units per second squared.
    static constexpr glm::vec3 kGravity{0.0f, -9.81f, 0.0f};

    // The closest hit of a ray from `origin` along `direction` (need not be unit length)
    // within maxDistance, against solid colliders of objects whose layer bit is set in
    // layerMask. Triggers are not hit; nor is a collider the ray starts inside of. False when
    // nothing is hit (hit is then left as it was), when there is no physics world, and for
    // an unusable direction or distance (which is logged).
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        RaycastHit& hit, uint32_t layerMask = kAllLayers);

    // Every enabled collider of an active object whose world shape overlaps the sphere, where
    // the objects are now (also between steps), against objects whose layer bit is set in
    // layerMask; triggers only with includeTriggers. Shapes that touch count: closest points a
    // hundredth of a unit apart or less, as for contacts. `results` is cleared and then holds
    // each collider once, in no particular order; the number found is returned. With the
    // capacity already there, a query allocates nothing. 0 (and results empty) when there is
    // no physics world, and for a centre or radius that cannot be used (which is logged).
    static int OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& results,
                             uint32_t layerMask = kAllLayers, bool includeTriggers = false);
    // Whether OverlapSphere would find anything; no shape is tested after the first one found.
    static bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                            bool includeTriggers = false);
};

} // namespace platform
