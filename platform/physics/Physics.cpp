/*
 * Keeps the scene's bodies and colliders registered with the installed physics world, smooths the
 * motion of interpolated bodies, and checks queries before the world sees them. Components join
 * and leave two live lists as they are enabled and disabled; SetCurrent moves everything on those
 * lists from one world to the next. In a frame the order is BeginFixedSteps, any number of
 * FixedStep calls, then EndFixedSteps: real poses are put back, stepped and recorded, then
 * replaced on the transforms by a blend. Queries made while blends are showing switch to the real
 * poses for their duration.
 */
#include "platform/physics/Physics.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {
namespace {

// Not owned: the world clears this itself when it is destroyed.
PhysicsWorld* gCurrent = nullptr;
// Whether interpolated bodies show their blended pose now, and the fraction it was made for.
bool gShowingBlend = false;
float gBlendFraction = 0.0f;

// Rays longer than this lose too much precision in single-precision hit fractions; an
// "infinite" ray is cut here.
constexpr float kMaxRayDistance = 1.0e6f;
// Shapes never get thinner than this, so that a zero or tiny size still makes a valid shape.
constexpr float kMinExtent = 1.0e-4f;

// Every enabled body and collider of an active object, whether or not a world is installed,
// so that a world installed later (or a replacement) can take them all over.
std::vector<Rigidbody*>& LiveBodies() {
    // Plain pointers without ownership; Leave takes a component out before its memory goes.
    static std::vector<Rigidbody*> bodies;
    return bodies;
}

std::vector<Collider*>& LiveColliders() {
    static std::vector<Collider*> colliders;
    return colliders;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::vec3 AbsScale(const glm::vec3& s) {
    return glm::abs(s);
}

// A scene length: negative values are taken as their size, tiny ones made valid.
float Extent(float value, const char*& problem, const char* negativeText) {
    // Reports through `problem` and leaves it alone when the value is fine; a later problem
    // replaces an earlier one. -0.5 gives 0.5 with the text, 0 gives 0.0001 without one. NaN fails
    // this comparison and is caught by the finite check below.
    if (value < 0.0f) {
        problem = negativeText;
        value = -value;
    }
    if (!std::isfinite(value)) {
        problem = "a size that is not a number (the smallest size is used)";
        value = kMinExtent;
    }
    return std::max(value, kMinExtent);
}

std::string VecText(const glm::vec3& v) {
    std::string text = "(";
    text += FormatFloat(v.x);
    text += ", ";
    text += FormatFloat(v.y);
    text += ", ";
    text += FormatFloat(v.z);
    text += ")";
    return text;
}

// Whether a sphere query can be run; a bad one is logged under the caller's name.
bool UsableSphere(const char* caller, const glm::vec3& center, float radius) {
    if (!Finite(center) || !std::isfinite(radius) || !(radius > 0.0f)) {
        Log::Warning(std::string(caller) + ": unusable sphere at " + VecText(center) +
                     " with radius " + FormatFloat(radius) + "; nothing is found");
        return false;
    }
    return true;
}

} // namespace

// --- Rigidbody -------------------------------------------------------------------------

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass);
    t.Field("drag", &Rigidbody::drag);
    t.Field("angularDrag", &Rigidbody::angularDrag);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("interpolation", &Rigidbody::interpolation);
    t.Field("velocity", &Rigidbody::velocity_);
    t.Field("angularVelocity", &Rigidbody::angularVelocity_);
}

// While a blend is showing, the transform does not hold the simulated position, so it is taken
// from `physics_`. That pose is local, hence the way through the parent.
glm::vec3 Rigidbody::PhysicsPosition() const {
    if (!showing_) {
        return transform().Position();
    }
    const Transform* parent = transform().Parent();
    return parent != nullptr ? parent->TransformPoint(physics_.position) : physics_.position;
}

// Runs after each step and shifts the last two simulated poses along. The first record uses the
// same pose for both, so nothing is blended from a stale one.
void Rigidbody::RecordPhysicsPose() {
    if (interpolation != RigidbodyInterpolation::Interpolate) {
        // Forgetting the poses makes a body that is switched to Interpolate later start afresh.
        posesKnown_ = false;
        return;
    }
    const Transform& t = transform();
    const Pose now{t.LocalPosition(), t.LocalRotation()};
    previous_ = posesKnown_ ? physics_ : now;
    physics_ = now;
    posesKnown_ = true;
    // A jump this long counts as a teleport and is shown at once, without sweeping the body across
    // the gap.
    if (glm::distance(previous_.position, now.position) > kSnapDistance) {
        previous_ = now;
    }
}

// Blends between the last two steps, so what is shown trails the simulation by up to one step.
// With x going from 0 to 2 and a fraction of 0.25, the body is shown at 0.5.
void Rigidbody::ShowBlendedPose(float fraction) {
    if (interpolation != RigidbodyInterpolation::Interpolate || !posesKnown_) {
        return;
    }
    Transform& t = transform();
    t.SetLocalPosition(glm::mix(previous_.position, physics_.position, fraction));
    t.SetLocalRotation(glm::slerp(previous_.rotation, physics_.rotation, fraction));
    // Read back from the transform, not taken from the computed values: TakeBackPhysicsPose
    // compares exactly, and any adjustment made by the setters would look like a move by game
    // code.
    shown_ = Pose{t.LocalPosition(), t.LocalRotation()};
    showing_ = true;
}

// Undoes ShowBlendedPose so that physics works from the simulated pose. It does nothing to the
// transform when no blend is showing, so repeated calls are harmless.
void Rigidbody::TakeBackPhysicsPose() {
    if (!showing_) {
        // A body that has not been stepped yet starts blending from where it stands.
        if (!posesKnown_ && interpolation == RigidbodyInterpolation::Interpolate) {
            const Transform& t = transform();
            physics_ = Pose{t.LocalPosition(), t.LocalRotation()};
            previous_ = physics_;
            posesKnown_ = true;
        }
        return;
    }
    showing_ = false;
    Transform& t = transform();
    // Exact comparison is intended: an untouched transform still holds the very values saved in
    // `shown_`. After a move by code the transform is left alone and both recorded poses take its
    // value.
    if (t.LocalPosition() != shown_.position || t.LocalRotation() != shown_.rotation) {
        // Placed by code since it was shown: it is there now, and nothing is blended across.
        physics_ = Pose{t.LocalPosition(), t.LocalRotation()};
        previous_ = physics_;
        return;
    }
    t.RestoreLocalPose(physics_.position, physics_.rotation);
}

// Poses from an earlier enabled period are dropped, or the body would blend from where it was
// switched off.
void Rigidbody::OnEnable() {
    posesKnown_ = false;
    showing_ = false;
    PhysicsWorld::Join(*this);
}

void Rigidbody::OnDisable() {
    // A body switched off between steps keeps its physics pose, not a blend.
    TakeBackPhysicsPose();
    // Cleared after the call above, which can itself set this flag for a body that was not stepped
    // yet.
    posesKnown_ = false;
    PhysicsWorld::Leave(*this);
}

// Does nothing after OnDisable, since Leave checks `live_`; it matters for a body destroyed while
// still listed.
Rigidbody::~Rigidbody() {
    PhysicsWorld::Leave(*this);
}

// --- Colliders -------------------------------------------------------------------------

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
}

void Collider::OnEnable() {
    PhysicsWorld::Join(*this);
}

void Collider::OnDisable() {
    PhysicsWorld::Leave(*this);
}

Collider::~Collider() {
    PhysicsWorld::Leave(*this);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Field("radius", &SphereCollider::radius);
}

// A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 with scale (1,
// 2, 3) gives 1.5. All three half extents hold the radius.
ColliderShape SphereCollider::WorldShape(const glm::vec3& lossyScale) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    const glm::vec3 s = AbsScale(lossyScale);
    const float r = Extent(radius, shape.problem, "a negative radius (its size is used)") *
                    std::max(s.x, std::max(s.y, s.z));
    // Limited again after scaling, because a scale of zero would undo the minimum set by Extent.
    shape.halfExtents = glm::vec3(std::max(r, kMinExtent));
    return shape;
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("size", &BoxCollider::size);
}

// Each axis is scaled on its own and the sign of the scale is dropped: size 2 with scale -3 gives
// a half extent of 3.
ColliderShape BoxCollider::WorldShape(const glm::vec3& lossyScale) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    const glm::vec3 s = AbsScale(lossyScale);
    for (int i = 0; i < 3; ++i) {
        const float half =
            0.5f * Extent(size[i], shape.problem, "a negative size (its size is used)") * s[i];
        shape.halfExtents[i] = std::max(half, kMinExtent);
    }
    return shape;
}

void CylinderCollider::Describe(TypeBuilder<CylinderCollider>& t) {
    t.Field("radius", &CylinderCollider::radius);
    t.Field("height", &CylinderCollider::height);
    t.Field("direction", &CylinderCollider::direction);
}

ColliderShape CylinderCollider::WorldShape(const glm::vec3& lossyScale) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Cylinder;
    shape.axis = direction;
    // Corrected before use, because the axis indexes the scale and the half extents below.
    if (direction < 0 || direction > 2) {
        shape.problem = "a direction other than 0 (x), 1 (y) or 2 (z); using y";
        shape.axis = 1;
    }
    const glm::vec3 s = AbsScale(lossyScale);
    const int a = shape.axis;
    // The two axes across the cylinder, wrapping round: axis 1 gives 2 and 0.
    const int b = (a + 1) % 3;
    const int c = (a + 2) % 3;
    // The cross-section stays round by taking the larger of its two scales. Radius 0.5, height 2,
    // direction y and scale (1, 3, 2) give a radius of 1 and a half height of 3, so half extents
    // of (1, 3, 1).
    const float r = Extent(radius, shape.problem, "a negative radius (its size is used)") *
                    std::max(s[b], s[c]);
    const float half =
        0.5f * Extent(height, shape.problem, "a negative height (its size is used)") * s[a];
    shape.halfExtents[a] = std::max(half, kMinExtent);
    shape.halfExtents[b] = std::max(r, kMinExtent);
    shape.halfExtents[c] = std::max(r, kMinExtent);
    return shape;
}

// --- PhysicsWorld ----------------------------------------------------------------------

PhysicsWorld::~PhysicsWorld() {
    // The backend's destructor has already let go of its components.
    if (gCurrent == this) {
        // A world that was already replaced does not reach this line, so its successor stays
        // installed.
        gCurrent = nullptr;
    }
}

// Has to run before the first step of a frame; otherwise the step would start from blended
// transforms and feed the smoothing back into the simulation.
void PhysicsWorld::BeginFixedSteps() {
    gShowingBlend = false;
    for (Rigidbody* b : LiveBodies()) {
        b->TakeBackPhysicsPose();
    }
}

// Poses are recorded after every step, not once a frame, so with several steps in a frame the
// blend still spans just the last two.
void PhysicsWorld::FixedStep(float seconds) {
    Step(seconds);
    for (Rigidbody* b : LiveBodies()) {
        b->RecordPhysicsPose();
    }
}

void PhysicsWorld::EndFixedSteps(float fraction) {
    // Kept so that PhysicsPoses can rebuild the same blend after a query.
    gBlendFraction = fraction;
    gShowingBlend = true;
    for (Rigidbody* b : LiveBodies()) {
        b->ShowBlendedPose(fraction);
    }
}

// Clearing the flag makes a nested guard see false and do nothing, so the outermost one alone
// restores the blend.
PhysicsWorld::PhysicsPoses::PhysicsPoses() : wasShowing_(gShowingBlend) {
    if (wasShowing_) {
        gShowingBlend = false;
        for (Rigidbody* b : LiveBodies()) {
            b->TakeBackPhysicsPose();
        }
    }
}

// Blends again with the saved fraction, so the picture is the same as before the query.
PhysicsWorld::PhysicsPoses::~PhysicsPoses() {
    if (wasShowing_) {
        gShowingBlend = true;
        for (Rigidbody* b : LiveBodies()) {
            b->ShowBlendedPose(gBlendFraction);
        }
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    return gCurrent;
}

// Works in two halves: the old world gives up its components, then the new one takes over
// everything on the live lists. Passing null just detaches them; they stay listed for the next
// world.
void PhysicsWorld::SetCurrent(PhysicsWorld* world) {
    if (world == gCurrent) {
        return;
    }
    if (PhysicsWorld* old = gCurrent) {
        // Colliders leave before bodies, the reverse of how they join below. The check on `world_`
        // skips components that are not attached to the old world.
        for (Collider* c : LiveColliders()) {
            if (c->world_ == old) {
                old->RemoveCollider(*c);
                // Comes after the removal, because Forget wipes the handle the backend may need to
                // find its object.
                Forget(*c);
            }
        }
        for (Rigidbody* b : LiveBodies()) {
            if (b->world_ == old) {
                old->RemoveBody(*b);
                Forget(*b);
            }
        }
    }
    gCurrent = world;
    if (world == nullptr) {
        return;
    }
    // Bodies first, so that each collider finds its body as it joins.
    for (Rigidbody* b : LiveBodies()) {
        b->world_ = world;
        world->AddBody(*b);
    }
    for (Collider* c : LiveColliders()) {
        c->world_ = world;
        world->AddCollider(*c);
    }
}

// Cuts the links and frees nothing; whatever the world holds for the body has to be released
// beforehand.
void PhysicsWorld::Forget(Rigidbody& body) {
    body.world_ = nullptr;
    body.handle_ = nullptr;
}

void PhysicsWorld::Forget(Collider& collider) {
    collider.world_ = nullptr;
    collider.handle_ = nullptr;
}

void PhysicsWorld::Join(Rigidbody& body) {
    // Guards against a second entry in the list, which would have the body stepped, blended and
    // added twice.
    if (body.live_) {
        return;
    }
    body.live_ = true;
    LiveBodies().push_back(&body);
    // Without a world the body is still listed, and SetCurrent attaches it later.
    if (gCurrent != nullptr) {
        body.world_ = gCurrent;
        gCurrent->AddBody(body);
    }
}

void PhysicsWorld::Leave(Rigidbody& body) {
    if (!body.live_) {
        return;
    }
    body.live_ = false;
    std::erase(LiveBodies(), &body);
    // Uses the world the body is attached to, which is null when none was installed since it
    // joined.
    if (PhysicsWorld* w = body.world_) {
        w->RemoveBody(body);
        Forget(body);
    }
}

void PhysicsWorld::Join(Collider& collider) {
    if (collider.live_) {
        return;
    }
    collider.live_ = true;
    LiveColliders().push_back(&collider);
    if (gCurrent != nullptr) {
        collider.world_ = gCurrent;
        gCurrent->AddCollider(collider);
    }
}

// Called from both OnDisable and the destructor; whichever comes first does the work and the other
// returns at the `live_` check.
void PhysicsWorld::Leave(Collider& collider) {
    if (!collider.live_) {
        return;
    }
    collider.live_ = false;
    std::erase(LiveColliders(), &collider);
    if (PhysicsWorld* w = collider.world_) {
        w->RemoveCollider(collider);
        Forget(collider);
    }
}

// --- Physics ---------------------------------------------------------------------------

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      RaycastHit& hit, uint32_t layerMask) {
    const float length = glm::length(direction);
    // Written as a negated comparison so that a NaN length is refused along with a zero one.
    if (!Finite(origin) || !Finite(direction) || !(length > 1.0e-12f)) {
        Log::Warning("Physics.Raycast: unusable ray from " + VecText(origin) + " along " +
                     VecText(direction) + "; nothing is hit");
        return false;
    }
    // NaN needs its own check, as it would pass the `<= 0` test below. Infinity is allowed and
    // gets cut to kMaxRayDistance.
    if (std::isnan(maxDistance)) {
        Log::Warning("Physics.Raycast: the maximum distance is not a number; nothing is hit");
        return false;
    }
    PhysicsWorld* world = PhysicsWorld::Current();
    // A distance of zero or less is an ordinary miss and is not logged.
    if (world == nullptr || maxDistance <= 0.0f) {
        return false;
    }
    // Has to stay a named local: the simulated poses remain in place until the query below has
    // returned.
    const PhysicsWorld::PhysicsPoses physicsPoses;
    // The direction is brought to length 1 so that the distance is in world units: direction (0,
    // 0, 2) with distance 5 reaches 5 units, not 10.
    return world->Raycast(origin, direction / length, std::min(maxDistance, kMaxRayDistance),
                          layerMask, hit);
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& results,
                           uint32_t layerMask, bool includeTriggers) {
    // Emptied before any check, so a failed query does not leave hits from an earlier one.
    results.clear();
    if (!UsableSphere("Physics.OverlapSphere", center, radius)) {
        return 0;
    }
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world == nullptr) {
        return 0;
    }
    const PhysicsWorld::PhysicsPoses physicsPoses;
    world->OverlapSphere(center, radius, layerMask, includeTriggers, &results);
    return static_cast<int>(results.size());
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                          bool includeTriggers) {
    if (!UsableSphere("Physics.CheckSphere", center, radius)) {
        return false;
    }
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world == nullptr) {
        return false;
    }
    const PhysicsWorld::PhysicsPoses physicsPoses;
    // Passing null for the list asks for the count alone, so nothing is collected.
    return world->OverlapSphere(center, radius, layerMask, includeTriggers, nullptr) > 0;
}

} // namespace platform
