#include "platform/physics/bullet/BulletPhysicsWorld.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

// Collision filter bits, set on every object explicitly: Bullet's defaults put static and
// kinematic objects in one group that never meets itself, which would hide a kinematic ship
// from obstacles. Bodies meet bodies and free colliders; free colliders (no body) meet only
// bodies; rays and sweeps are queries that see solid colliders. The bits sit above Bullet's
// own default groups so that the two can never be mistaken for each other.
enum FilterBits : int {
    kBodyBit = 1 << 6,
    kFreeBit = 1 << 7,
    kSolidBit = 1 << 8,
    kTriggerBit = 1 << 9,
    kQueryBit = 1 << 10,
};
constexpr int kBodyMask = kBodyBit | kFreeBit | kQueryBit;
constexpr int kFreeMask = kBodyBit | kQueryBit;

// Continuous collision: a body moving more than this share of its inscribed radius in one
// step is swept, with a sphere of the second share (smaller than the body, so that grazing
// and resting contacts do not stop it; the body may sink into a wall by the difference
// before it is pushed out).
constexpr float kCcdThresholdShare = 0.5f;
constexpr float kCcdSphereShare = 0.8f;
// Bullet's own fallback when a body has no collider: moves, meets nothing.
constexpr float kPlaceholderRadius = 0.5f;
constexpr float kMinMass = 0.001f;

btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose&) const = default;
    btTransform ToBt() const {
        return btTransform(platform::ToBt(rotation), platform::ToBt(position));
    }
};

// Where a point given in an object's space is in the world, with the object's world rotation
// and scale, in one walk up the parents (the placement of every collider is taken each step).
struct Placement {
    Pose pose;
    glm::vec3 scale;
};

Placement Place(const Transform& t, const glm::vec3& local) {
    glm::vec3 point = local;
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 scale(1.0f);
    for (const Transform* x = &t; x != nullptr; x = x->Parent()) {
        point = x->LocalPosition() + x->LocalRotation() * (x->LocalScale() * point);
        rotation = x->LocalRotation() * rotation;
        scale = x->LocalScale() * scale;
    }
    return {{point, glm::normalize(rotation)}, scale};
}

// Bullet damps by (1 - d)^dt per step; the common engine divides by (1 + drag * dt).
float BulletDamping(float drag) {
    const float dt = Clock::kFixedStep;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s) {
    const btVector3 he = ToBt(s.halfExtents);
    switch (s.kind) {
    case ColliderShape::Kind::Sphere:
        return std::make_unique<btSphereShape>(s.halfExtents.x);
    case ColliderShape::Kind::Box:
        // Bullet keeps a box's margin inside its extents (and shrinks it for thin boxes), so
        // a 0.3 wall is 0.3 thick.
        return std::make_unique<btBoxShape>(he);
    case ColliderShape::Kind::Cylinder:
        if (s.axis == 0) {
            return std::make_unique<btCylinderShapeX>(he);
        }
        if (s.axis == 2) {
            return std::make_unique<btCylinderShapeZ>(he);
        }
        return std::make_unique<btCylinderShape>(he);
    }
    return std::make_unique<btSphereShape>(s.halfExtents.x);
}

const char* KindName(ColliderShape::Kind kind) {
    switch (kind) {
    case ColliderShape::Kind::Sphere:
        return "SphereCollider";
    case ColliderShape::Kind::Box:
        return "BoxCollider";
    case ColliderShape::Kind::Cylinder:
        return "CylinderCollider";
    }
    return "Collider";
}

void LogProblem(const ColliderShape& shape, const GameObject& object) {
    if (shape.problem != nullptr) {
        Log::Warning(std::string(KindName(shape.kind)) + " on \"" + object.Name() + "\" has " +
                     shape.problem);
    }
}

// Bullet's own allocations go through operator new like the rest of the program's, so that
// an allocation counter (the benchmarks') sees them. Installed before Bullet makes anything.
void* BulletAllocate(size_t size) {
    return ::operator new(size);
}

void BulletFree(void* block) {
    ::operator delete(block);
}

void RouteBulletAllocations() {
    static const bool routed = [] {
        btAlignedAllocSetCustom(&BulletAllocate, &BulletFree);
        return true;
    }();
    (void)routed;
}

float UsableMass(float mass) {
    return mass >= kMinMass && std::isfinite(mass) ? mass : kMinMass;
}

// Said once, when the scene value is first seen or changes.
void WarnIfUnusableMass(const GameObject& object, float mass) {
    if (UsableMass(mass) != mass) {
        Log::Warning("Rigidbody on \"" + object.Name() + "\": mass " + FormatFloat(mass) +
                     " is not a usable positive mass; using " + FormatFloat(kMinMass));
    }
}

float InscribedRadius(const ColliderShape& s) {
    return std::min(s.halfExtents.x, std::min(s.halfExtents.y, s.halfExtents.z));
}

struct BodyEntry;

// One collider in Bullet: either the shape of its body (primary) or a collision object of
// its own that follows its transform.
struct ColliderEntry {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    // Never reused, so that a collider switched off and on is a new partner in every pair.
    uint32_t id = 0;
    size_t index = 0;
    BodyEntry* attached = nullptr;
    bool primary = false;
    bool inWorld = false;
    bool trigger = false;
    // Has been moved since it joined (see WakeForGood).
    bool moving = false;
    ColliderShape shape;
    std::unique_ptr<btCollisionShape> btShape;
    std::unique_ptr<btCollisionObject> own;
    // Last placed in Bullet, and as last taken from the transform.
    Pose pose;
    Pose placed;
};

struct BodyEntry {
    Rigidbody* rb = nullptr;
    GameObject* object = nullptr;
    size_t index = 0;
    btSphereShape placeholder{kPlaceholderRadius};
    std::unique_ptr<btRigidBody> body;
    ColliderEntry* primary = nullptr;
    bool inWorld = false;
    // Settings as applied to Bullet.
    bool kinematic = false;
    bool gravity = true;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
    // Last pushed or read back, to tell what the game changed since.
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    Pose pose;
    // Crossing sweeps: where the body was at the end of the previous step.
    glm::vec3 sweepFrom{0.0f};
    bool hasSweepFrom = false;
    float sweepThreshold = 0.0f;
    float sweepRadius = 0.0f;
};

ColliderEntry* EntryOf(const btCollisionObject* object) {
    return object != nullptr ? static_cast<ColliderEntry*>(object->getUserPointer()) : nullptr;
}

ColliderEntry* EntryOf(const btBroadphaseProxy* proxy) {
    return EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

// Colliders of one object, or of one body, never meet.
bool SameBody(const ColliderEntry& a, const ColliderEntry& b) {
    return a.object == b.object || (a.attached != nullptr && a.attached == b.attached);
}

bool FiltersMatch(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 &&
           (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
}

// Whether queries with layerMask see the collider's object. A layer outside 0..31 has no bit
// and is seen only by a query of all layers.
bool InLayerMask(const ColliderEntry& e, uint32_t layerMask) {
    const int layer = e.object->Layer();
    if (layer < 0 || layer > 31) {
        return layerMask == Physics::kAllLayers;
    }
    return ((layerMask >> layer) & 1u) != 0;
}

class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!FiltersMatch(a, b)) {
            return false;
        }
        const ColliderEntry* ea = EntryOf(a);
        const ColliderEntry* eb = EntryOf(b);
        return ea != nullptr && eb != nullptr && !SameBody(*ea, *eb);
    }
};

struct SweepHit {
    ColliderEntry* entry;
    glm::vec3 point;
    glm::vec3 normal;
};

// Collects every collider a swept sphere meets, triggers and colliders without contact
// response included (Bullet's own continuous collision skips both).
class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const ColliderEntry& self, std::vector<SweepHit>& hits)
        : self_(self), hits_(hits) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) {
            return false;
        }
        const ColliderEntry* e = EntryOf(proxy);
        return e != nullptr && !SameBody(*e, self_);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
        ColliderEntry* e = EntryOf(r.m_hitCollisionObject);
        if (e == nullptr) {
            return m_closestHitFraction;
        }
        const btVector3 n =
            inWorld ? r.m_hitNormalLocal
                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Bullet's "local" hit point is in world space.
        hits_.push_back({e, ToGlm(r.m_hitPointLocal), ToGlm(n)});
        // Keeps the whole path open, so every crossing is seen.
        return m_closestHitFraction;
    }

private:
    const ColliderEntry& self_;
    std::vector<SweepHit>& hits_;
};

class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, uint32_t layerMask)
        : ClosestRayResultCallback(from, to), layerMask_(layerMask) {
        m_collisionFilterGroup = kQueryBit;
        m_collisionFilterMask = kSolidBit;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) {
            return false;
        }
        const ColliderEntry* e = EntryOf(proxy);
        return e != nullptr && InLayerMask(*e, layerMask_);
    }

private:
    uint32_t layerMask_;
};

// The colliders a query sphere touches, each once; without a result list it only counts, and
// stops looking after the first. Bullet's broad phase offers every collider whose bounds meet
// the sphere's; the shapes are then tested pair by pair, closest points within the contact
// offset counting as touching (the bounds alone would count a near miss).
class OverlapCallback final : public btBroadphaseAabbCallback,
                              public btCollisionWorld::ContactResultCallback {
public:
    OverlapCallback(btCollisionWorld& world, btCollisionObject& query, uint32_t layerMask,
                    bool includeTriggers, std::vector<Collider*>* results)
        : world_(world), query_(query), layerMask_(layerMask), results_(results) {
        m_collisionFilterGroup = kQueryBit;
        m_collisionFilterMask = kSolidBit | (includeTriggers ? kTriggerBit : 0);
        m_closestDistanceThreshold = BulletPhysicsWorld::kContactOffset;
    }

    int Found() const { return found_; }

    // A collider whose bounds meet the sphere's: its shape is tested against the sphere.
    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (needsCollision(other->getBroadphaseHandle())) {
            world_.contactPairTest(&query_, other, *this);
        }
        return true;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (results_ == nullptr && found_ > 0) {
            return false;
        }
        if (!ContactResultCallback::needsCollision(proxy)) {
            return false;
        }
        const ColliderEntry* e = EntryOf(proxy);
        return e != nullptr && InLayerMask(*e, layerMask_);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a,
                             int /*partId0*/, int /*index0*/, const btCollisionObjectWrapper* b,
                             int /*partId1*/, int /*index1*/) override {
        if (point.getDistance() > BulletPhysicsWorld::kContactOffset) {
            return 0.0f;
        }
        const btCollisionObject* other =
            a->getCollisionObject() == &query_ ? b->getCollisionObject() : a->getCollisionObject();
        ColliderEntry* e = EntryOf(other);
        // The points of one pair arrive together, so one look back keeps each collider once.
        if (e == nullptr || e == last_) {
            return 0.0f;
        }
        last_ = e;
        ++found_;
        if (results_ != nullptr) {
            results_->push_back(e->collider);
        }
        return 0.0f;
    }

private:
    btCollisionWorld& world_;
    btCollisionObject& query_;
    uint32_t layerMask_;
    std::vector<Collider*>* results_;
    const ColliderEntry* last_ = nullptr;
    int found_ = 0;
};

// A pair touching in this step; `a` has the lower id. The normal points from b toward a.
struct ContactPair {
    uint64_t key;
    ColliderEntry* a;
    ColliderEntry* b;
    glm::vec3 pointOnA;
    glm::vec3 pointOnB;
    glm::vec3 normal;
    float distance;
};

struct PendingEvent {
    Ref<Collider> a;
    Ref<Collider> b;
    glm::vec3 pointOnA;
    glm::vec3 pointOnB;
    glm::vec3 normal;
    bool trigger;
};

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms (4 MiB
// taken at start). A run keeps a handful of pairs in contact at once (the ship against what
// it touches; mines and obstacles are kinematic and never pair among themselves), so 32 of
// each is ample; past that Bullet takes what it needs from the heap, it does not fail. The
// pools are written through when made (their free lists), so each slot is resident from the
// start: 256 manifolds held about 220 KiB at the first menu frame, 32 hold under 30 KiB.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 32;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 32;
    return info;
}

} // namespace

struct BulletPhysicsWorld::Impl {
    Impl();
    ~Impl();

    // Structure: which Bullet object each collider and body is.
    BodyEntry* FindAttached(GameObject& object) const;
    void Link(ColliderEntry& e);
    void Unlink(ColliderEntry& e);
    void Relink(ColliderEntry& e);
    void AddOwnObject(ColliderEntry& e);
    void RemoveOwnObject(ColliderEntry& e);
    void MakePrimary(BodyEntry& b, ColliderEntry& e);
    void DropPrimary(BodyEntry& b);
    void EnsurePrimary(BodyEntry& b);
    void AddBodyToWorld(BodyEntry& b);
    void RemoveBodyFromWorld(BodyEntry& b);
    void AdoptColliders(BodyEntry& b);
    void ReleaseColliders(BodyEntry& b);
    static int OwnFlags(const ColliderEntry& e);
    void CleanPairs(btCollisionObject& object);

    // Settings taken from the components.
    void ApplyKinematic(BodyEntry& b, bool kinematic);
    void ApplyMass(BodyEntry& b);
    void ApplyGravity(BodyEntry& b);
    void ApplyCcd(BodyEntry& b);
    void SyncBodySettings(BodyEntry& b);
    void SyncCollider(ColliderEntry& e);
    void RebuildShape(ColliderEntry& e, const ColliderShape& shape);
    void WakeForGood(ColliderEntry& e);
    Pose BodyPose(const BodyEntry& b) const;
    Pose ColliderPose(const ColliderEntry& e) const;
    void PushBodyPose(BodyEntry& b);
    void PushBodyMotion(BodyEntry& b);
    void SyncPlacement();

    // The step and its contacts.
    static void OnTick(btDynamicsWorld* world, btScalar timeStep);
    void CollectContacts();
    void DetectAfterStep();
    void AddPair(ColliderEntry& a, ColliderEntry& b, const glm::vec3& pointOnA,
                 const glm::vec3& pointOnB, const glm::vec3& normalOnB, float distance);
    void ReadBack(BodyEntry& b);
    void SweepCrossings(BodyEntry& b);
    void FindNewPairs();
    void Dispatch();
    void Deliver(const PendingEvent& e, bool sideA);
    bool StillTouching(const PendingEvent& e) const;

    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    uint32_t nextId = 1;
    std::vector<ContactPair> current;
    std::vector<uint64_t> previousKeys;
    std::vector<PendingEvent> events;
    std::vector<SweepHit> sweepHits;
};

// --- Set-up ----------------------------------------------------------------------------

BulletPhysicsWorld::Impl::Impl() {
    world.setGravity(ToBt(Physics::kGravity));
    world.setInternalTickCallback(&Impl::OnTick, this);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Bullet refreshes the bounds of awake objects only; a sleeping collider that is moved
    // gets its bounds refreshed as it is pushed (and stays awake from then on).
    world.setForceUpdateAllAabbs(false);
    // Room for the contacts of a busy moment, so the first touches of a run allocate nothing.
    constexpr size_t kContactReserve = 64;
    current.reserve(kContactReserve);
    previousKeys.reserve(kContactReserve);
    events.reserve(kContactReserve);
    sweepHits.reserve(kContactReserve);
}

BulletPhysicsWorld::Impl::~Impl() {
    for (auto& e : colliders) {
        RemoveOwnObject(*e);
    }
    for (auto& b : bodies) {
        RemoveBodyFromWorld(*b);
    }
}

BulletPhysicsWorld::BulletPhysicsWorld() {
    RouteBulletAllocations();
    impl_ = std::make_unique<Impl>();
}

BulletPhysicsWorld::~BulletPhysicsWorld() {
    for (auto& e : impl_->colliders) {
        Forget(*e->collider);
    }
    for (auto& b : impl_->bodies) {
        Forget(*b->rb);
    }
}

int BulletPhysicsWorld::CollisionObjectCount() const {
    return impl_->world.getNumCollisionObjects();
}

// --- Structure -------------------------------------------------------------------------

BodyEntry* BulletPhysicsWorld::Impl::FindAttached(GameObject& object) const {
    for (Transform* t = &object.transform(); t != nullptr; t = t->Parent()) {
        for (const auto& c : t->gameObject().Components()) {
            auto* rb = dynamic_cast<Rigidbody*>(c.get());
            if (rb != nullptr && Handle(*rb) != nullptr) {
                return static_cast<BodyEntry*>(Handle(*rb));
            }
        }
    }
    return nullptr;
}

int BulletPhysicsWorld::Impl::OwnFlags(const ColliderEntry& e) {
    // A body's extra colliders move with it, by their transforms. (Bullet's continuous
    // collision asks the pair filter too, so a body is never stopped on its own parts.)
    int flags = e.attached != nullptr ? btCollisionObject::CF_KINEMATIC_OBJECT
                                      : btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    return flags;
}

void BulletPhysicsWorld::Impl::CleanPairs(btCollisionObject& object) {
    if (btBroadphaseProxy* proxy = object.getBroadphaseHandle()) {
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    }
}

void BulletPhysicsWorld::Impl::Link(ColliderEntry& e) {
    e.attached = FindAttached(*e.object);
    e.trigger = e.collider->isTrigger;
    BodyEntry* b = e.attached;
    if (b != nullptr && b->object == e.object && !e.trigger && b->primary == nullptr) {
        MakePrimary(*b, e);
    } else {
        AddOwnObject(e);
    }
}

void BulletPhysicsWorld::Impl::Unlink(ColliderEntry& e) {
    if (e.primary) {
        BodyEntry& b = *e.attached;
        DropPrimary(b);
        e.attached = nullptr;
        EnsurePrimary(b);
    } else {
        RemoveOwnObject(e);
        e.attached = nullptr;
    }
}

void BulletPhysicsWorld::Impl::Relink(ColliderEntry& e) {
    Unlink(e);
    Link(e);
}

void BulletPhysicsWorld::Impl::AddOwnObject(ColliderEntry& e) {
    if (e.own == nullptr) {
        e.own = std::make_unique<btCollisionObject>();
        e.own->setUserPointer(&e);
    }
    e.own->setCollisionShape(e.btShape.get());
    e.own->setCollisionFlags(OwnFlags(e));
    // Colliders without a body sleep until they move: they are only ever tested against awake
    // bodies, and Bullet then skips their bounds.
    const bool awake = e.attached != nullptr || e.moving;
    e.own->forceActivationState(awake ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    e.pose = ColliderPose(e);
    e.own->setWorldTransform(e.pose.ToBt());
    const int kind = e.trigger ? kTriggerBit : kSolidBit;
    const int group = (e.attached != nullptr ? kBodyBit : kFreeBit) | kind;
    world.addCollisionObject(e.own.get(), group, e.attached != nullptr ? kBodyMask : kFreeMask);
    e.inWorld = true;
}

void BulletPhysicsWorld::Impl::RemoveOwnObject(ColliderEntry& e) {
    if (e.inWorld && e.own != nullptr && !e.primary) {
        world.removeCollisionObject(e.own.get());
    }
    e.inWorld = false;
}

void BulletPhysicsWorld::Impl::MakePrimary(BodyEntry& b, ColliderEntry& e) {
    RemoveBodyFromWorld(b);
    e.primary = true;
    e.attached = &b;
    e.inWorld = true;
    b.primary = &e;
    b.body->setCollisionShape(e.btShape.get());
    b.body->setUserPointer(&e);
    ApplyMass(b);
    ApplyCcd(b);
    b.pose = BodyPose(b);
    b.body->setCenterOfMassTransform(b.pose.ToBt());
    AddBodyToWorld(b);
}

void BulletPhysicsWorld::Impl::DropPrimary(BodyEntry& b) {
    RemoveBodyFromWorld(b);
    if (b.primary != nullptr) {
        b.primary->primary = false;
        b.primary->inWorld = false;
    }
    b.primary = nullptr;
    b.body->setCollisionShape(&b.placeholder);
    b.body->setUserPointer(nullptr);
    ApplyMass(b);
    ApplyCcd(b);
    b.pose = BodyPose(b);
    b.body->setCenterOfMassTransform(b.pose.ToBt());
    AddBodyToWorld(b);
}

// A body whose shape went away takes the next solid collider of its own object, if any.
void BulletPhysicsWorld::Impl::EnsurePrimary(BodyEntry& b) {
    if (b.primary != nullptr) {
        return;
    }
    for (auto& e : colliders) {
        if (e->attached == &b && e->object == b.object && !e->trigger && !e->primary) {
            RemoveOwnObject(*e);
            MakePrimary(b, *e);
            return;
        }
    }
}

void BulletPhysicsWorld::Impl::AddBodyToWorld(BodyEntry& b) {
    // Kinematic bodies never sleep: a sleeping one would not meet static colliders.
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    const bool shaped = b.primary != nullptr;
    world.addRigidBody(b.body.get(), shaped ? kBodyBit | kSolidBit : kBodyBit,
                       shaped ? kBodyMask : 0);
    b.inWorld = true;
}

void BulletPhysicsWorld::Impl::RemoveBodyFromWorld(BodyEntry& b) {
    if (b.inWorld) {
        world.removeRigidBody(b.body.get());
    }
    b.inWorld = false;
}

// A new body takes over the colliders of its object (the first solid one becomes its shape)
// and of its children that no nearer body holds.
void BulletPhysicsWorld::Impl::AdoptColliders(BodyEntry& b) {
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& e : colliders) {
            const bool own = e->object == b.object;
            if (own != (pass == 0) || !e->object->transform().IsChildOf(&b.object->transform())) {
                continue;
            }
            if (FindAttached(*e->object) == &b && e->attached != &b) {
                Relink(*e);
            }
        }
    }
}

// A body that leaves hands its colliders to the next body up the tree, or sets them free.
void BulletPhysicsWorld::Impl::ReleaseColliders(BodyEntry& b) {
    for (auto& e : colliders) {
        if (e->attached != &b) {
            continue;
        }
        if (e->primary) {
            e->primary = false;
            e->inWorld = false;
        } else {
            RemoveOwnObject(*e);
        }
        e->attached = nullptr;
        Link(*e);
    }
}

void BulletPhysicsWorld::AddBody(Rigidbody& rb) {
    Impl& m = *impl_;
    auto entry = std::make_unique<BodyEntry>();
    BodyEntry& b = *entry;
    b.rb = &rb;
    b.object = &rb.gameObject();
    b.index = m.bodies.size();
    b.kinematic = rb.isKinematic;
    b.gravity = rb.useGravity;
    b.mass = rb.mass;
    WarnIfUnusableMass(*b.object, b.mass);
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.pose = m.BodyPose(b);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b.placeholder);
    info.m_startWorldTransform = b.pose.ToBt();
    b.body = std::make_unique<btRigidBody>(info);
    if (b.kinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    m.ApplyMass(b);
    b.body->setDamping(BulletDamping(std::max(0.0f, b.drag)),
                       BulletDamping(std::max(0.0f, b.angularDrag)));
    b.velocity = rb.velocity();
    b.angularVelocity = rb.angularVelocity();
    b.body->setLinearVelocity(ToBt(b.velocity));
    b.body->setAngularVelocity(ToBt(b.angularVelocity));
    Handle(rb) = &b;
    m.bodies.push_back(std::move(entry));
    m.AddBodyToWorld(b);
    m.AdoptColliders(b);
}

void BulletPhysicsWorld::RemoveBody(Rigidbody& rb) {
    Impl& m = *impl_;
    auto* b = static_cast<BodyEntry*>(Handle(rb));
    if (b == nullptr) {
        return;
    }
    Handle(rb) = nullptr;
    m.RemoveBodyFromWorld(*b);
    m.ReleaseColliders(*b);
    const size_t i = b->index;
    m.bodies[i] = std::move(m.bodies.back());
    m.bodies[i]->index = i;
    m.bodies.pop_back();
}

void BulletPhysicsWorld::AddCollider(Collider& collider) {
    Impl& m = *impl_;
    auto entry = std::make_unique<ColliderEntry>();
    ColliderEntry& e = *entry;
    e.collider = &collider;
    e.object = &collider.gameObject();
    e.id = m.nextId++;
    e.index = m.colliders.size();
    e.shape = collider.WorldShape(Place(e.object->transform(), collider.center).scale);
    LogProblem(e.shape, *e.object);
    e.btShape = MakeShape(e.shape);
    Handle(collider) = &e;
    m.colliders.push_back(std::move(entry));
    m.Link(e);
}

void BulletPhysicsWorld::RemoveCollider(Collider& collider) {
    Impl& m = *impl_;
    auto* e = static_cast<ColliderEntry*>(Handle(collider));
    if (e == nullptr) {
        return;
    }
    m.Unlink(*e);
    Handle(collider) = nullptr;
    const size_t i = e->index;
    m.colliders[i] = std::move(m.colliders.back());
    m.colliders[i]->index = i;
    m.colliders.pop_back();
}

// --- Settings --------------------------------------------------------------------------

void BulletPhysicsWorld::Impl::ApplyMass(BodyEntry& b) {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    if (!b.kinematic) {
        mass = UsableMass(b.mass);
        b.body->getCollisionShape()->calculateLocalInertia(mass, inertia);
    }
    b.body->setMassProps(mass, inertia);
    b.body->updateInertiaTensor();
    ApplyGravity(b);
}

void BulletPhysicsWorld::Impl::ApplyGravity(BodyEntry& b) {
    const bool falls = b.gravity && !b.kinematic;
    int flags = b.body->getFlags();
    flags = falls ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
    b.body->setFlags(flags);
    b.body->setGravity(falls ? ToBt(Physics::kGravity) : btVector3(0.0f, 0.0f, 0.0f));
}

void BulletPhysicsWorld::Impl::ApplyCcd(BodyEntry& b) {
    const float r = b.primary != nullptr ? InscribedRadius(b.primary->shape) : 0.0f;
    b.sweepThreshold = kCcdThresholdShare * r;
    b.sweepRadius = kCcdSphereShare * r;
    b.body->setCcdMotionThreshold(b.sweepThreshold);
    b.body->setCcdSweptSphereRadius(b.sweepRadius);
}

void BulletPhysicsWorld::Impl::ApplyKinematic(BodyEntry& b, bool kinematic) {
    RemoveBodyFromWorld(b);
    b.kinematic = kinematic;
    int flags = b.body->getCollisionFlags();
    flags = kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                      : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setCollisionFlags(flags);
    ApplyMass(b);
    // No velocity is made up from the switch: the motion starts where the body is.
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.velocity = b.rb->velocity();
    b.angularVelocity = b.rb->angularVelocity();
    b.body->setLinearVelocity(kinematic ? btVector3(0, 0, 0) : ToBt(b.velocity));
    b.body->setAngularVelocity(kinematic ? btVector3(0, 0, 0) : ToBt(b.angularVelocity));
    AddBodyToWorld(b);
}

void BulletPhysicsWorld::Impl::SyncBodySettings(BodyEntry& b) {
    const Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic) {
        ApplyKinematic(b, rb.isKinematic);
    }
    if (rb.mass != b.mass) {
        b.mass = rb.mass;
        WarnIfUnusableMass(*b.object, b.mass);
        ApplyMass(b);
    }
    if (rb.useGravity != b.gravity) {
        b.gravity = rb.useGravity;
        ApplyGravity(b);
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        if (b.drag < 0.0f || b.angularDrag < 0.0f) {
            Log::Warning("Rigidbody on \"" + b.object->Name() + "\": negative drag; using 0");
        }
        b.body->setDamping(BulletDamping(std::max(0.0f, b.drag)),
                           BulletDamping(std::max(0.0f, b.angularDrag)));
    }
}

void BulletPhysicsWorld::Impl::RebuildShape(ColliderEntry& e, const ColliderShape& shape) {
    LogProblem(shape, *e.object);
    std::unique_ptr<btCollisionShape> made = MakeShape(shape);
    e.shape = shape;
    if (e.primary) {
        BodyEntry& b = *e.attached;
        b.body->setCollisionShape(made.get());
        CleanPairs(*b.body);
        ApplyMass(b);
        ApplyCcd(b);
        world.updateSingleAabb(b.body.get());
    } else if (e.own != nullptr) {
        e.own->setCollisionShape(made.get());
        if (e.inWorld) {
            CleanPairs(*e.own);
            world.updateSingleAabb(e.own.get());
        }
    }
    e.btShape = std::move(made);
}

void BulletPhysicsWorld::Impl::SyncCollider(ColliderEntry& e) {
    if (e.collider->isTrigger != e.trigger) {
        Relink(e);
    }
    const Placement placed = Place(e.object->transform(), e.collider->center);
    e.placed = placed.pose;
    const ColliderShape shape = e.collider->WorldShape(placed.scale);
    if (!(shape == e.shape)) {
        RebuildShape(e, shape);
    }
    if (e.primary || !e.inWorld) {
        return;
    }
    const Pose& now = placed.pose;
    if (!(now == e.pose)) {
        e.pose = now;
        e.own->setWorldTransform(now.ToBt());
        world.updateSingleAabb(e.own.get());
        WakeForGood(e);
    }
}

// A collider without a body sleeps until it first moves, and from then on stays awake: Bullet
// then refreshes its bounds every step, which keeps it in the broad phase's moving tree. Left
// asleep, a part that pauses for two steps would drop into the resting tree and be inserted
// again (a heap allocation) each time it sets off.
void BulletPhysicsWorld::Impl::WakeForGood(ColliderEntry& e) {
    if (!e.moving) {
        e.moving = true;
        e.own->forceActivationState(DISABLE_DEACTIVATION);
    }
}

Pose BulletPhysicsWorld::Impl::BodyPose(const BodyEntry& b) const {
    const glm::vec3 center = b.primary != nullptr ? b.primary->collider->center : glm::vec3(0.0f);
    return Place(b.object->transform(), center).pose;
}

Pose BulletPhysicsWorld::Impl::ColliderPose(const ColliderEntry& e) const {
    return Place(e.object->transform(), e.collider->center).pose;
}

// Where the object is now is where the body is: a dynamic body placed by code is teleported
// (keeping its velocity); a kinematic one moves there, and Bullet takes the move as its
// velocity, so that it pushes what is in its way.
void BulletPhysicsWorld::Impl::PushBodyPose(BodyEntry& b) {
    // The shape's placement was just taken by SyncCollider (SyncPlacement runs it first).
    const Pose now = b.primary != nullptr ? b.primary->placed : BodyPose(b);
    if (now == b.pose) {
        return;
    }
    b.pose = now;
    if (b.kinematic) {
        b.body->setWorldTransform(now.ToBt());
    } else {
        b.body->setCenterOfMassTransform(now.ToBt());
    }
    world.updateSingleAabb(b.body.get());
}

void BulletPhysicsWorld::Impl::PushBodyMotion(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    if (b.kinematic) {
        rb.ClearForce();
        return;
    }
    if (rb.velocity() != b.velocity) {
        b.velocity = rb.velocity();
        b.body->setLinearVelocity(ToBt(b.velocity));
    }
    if (rb.angularVelocity() != b.angularVelocity) {
        b.angularVelocity = rb.angularVelocity();
        b.body->setAngularVelocity(ToBt(b.angularVelocity));
    }
    if (rb.PendingForce() != glm::vec3(0.0f)) {
        b.body->applyCentralForce(ToBt(rb.PendingForce()));
        rb.ClearForce();
    }
}

void BulletPhysicsWorld::Impl::SyncPlacement() {
    // By index: a trigger switch relinks, which never adds or removes entries.
    for (size_t i = 0; i < colliders.size(); ++i) {
        SyncCollider(*colliders[i]);
    }
    for (auto& b : bodies) {
        PushBodyPose(*b);
    }
}

// --- The step --------------------------------------------------------------------------

void BulletPhysicsWorld::Step(float seconds) {
    if (!(seconds > 0.0f)) {
        return;
    }
    Impl& m = *impl_;
    for (auto& b : m.bodies) {
        m.SyncBodySettings(*b);
    }
    m.SyncPlacement();
    for (auto& b : m.bodies) {
        m.PushBodyMotion(*b);
    }
    m.current.clear();
    // No sub-step limit in play: Bullet steps exactly once by `seconds`, so no time is lost
    // to its fixed-step accumulator.
    m.world.stepSimulation(seconds, 0, seconds);
    for (auto& b : m.bodies) {
        m.ReadBack(*b);
    }
    m.DetectAfterStep();
    for (auto& b : m.bodies) {
        m.SweepCrossings(*b);
    }
    m.FindNewPairs();
    m.Dispatch();
}

void BulletPhysicsWorld::Impl::OnTick(btDynamicsWorld* world, btScalar /*timeStep*/) {
    static_cast<Impl*>(world->getWorldUserInfo())->CollectContacts();
}

// Every pair whose manifold has a point within the contact offset: real shape contact, not
// overlapping bounds (a manifold exists as soon as the bounds meet).
void BulletPhysicsWorld::Impl::CollectContacts() {
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        ColliderEntry* a = EntryOf(m->getBody0());
        ColliderEntry* b = EntryOf(m->getBody1());
        if (a == nullptr || b == nullptr) {
            continue;
        }
        int best = -1;
        float bestDistance = std::numeric_limits<float>::max();
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() <= kContactOffset && pt.getDistance() < bestDistance) {
                best = p;
                bestDistance = pt.getDistance();
            }
        }
        if (best >= 0) {
            const btManifoldPoint& pt = m->getContactPoint(best);
            AddPair(*a, *b, ToGlm(pt.getPositionWorldOnA()), ToGlm(pt.getPositionWorldOnB()),
                    ToGlm(pt.m_normalWorldOnB), pt.getDistance());
        }
    }
}

// Bullet finds contacts before it moves the bodies, so a body that arrives at a wall in this
// step would only be reported after the next one. The contacts are looked at once more where
// the bodies ended up. Only the narrow phase runs again: the bodies' bounds were refreshed
// as they were read back, which already added any new pair. (A second broad-phase pass would
// cycle Bullet's tree stages twice per step and keep re-inserting every moved collider.)
void BulletPhysicsWorld::Impl::DetectAfterStep() {
    dispatcher.dispatchAllCollisionPairs(broadphase.getOverlappingPairCache(),
                                         world.getDispatchInfo(), &dispatcher);
    CollectContacts();
}

void BulletPhysicsWorld::Impl::AddPair(ColliderEntry& a, ColliderEntry& b,
                                       const glm::vec3& pointOnA, const glm::vec3& pointOnB,
                                       const glm::vec3& normalOnB, float distance) {
    if (a.id < b.id) {
        const uint64_t key = (static_cast<uint64_t>(a.id) << 32) | b.id;
        current.push_back({key, &a, &b, pointOnA, pointOnB, normalOnB, distance});
    } else {
        const uint64_t key = (static_cast<uint64_t>(b.id) << 32) | a.id;
        current.push_back({key, &b, &a, pointOnB, pointOnA, -normalOnB, distance});
    }
}

void BulletPhysicsWorld::Impl::ReadBack(BodyEntry& b) {
    if (b.kinematic || !b.inWorld) {
        return;
    }
    const btTransform& bt = b.body->getWorldTransform();
    const glm::quat rotation = glm::normalize(ToGlm(bt.getRotation()));
    Transform& t = b.object->transform();
    glm::vec3 offset(0.0f);
    if (b.primary != nullptr) {
        offset = rotation * (b.primary->collider->center * t.LossyScale());
    }
    t.SetRotation(rotation);
    t.SetPosition(ToGlm(bt.getOrigin()) - offset);
    b.pose = BodyPose(b);
    b.velocity = ToGlm(b.body->getLinearVelocity());
    b.angularVelocity = ToGlm(b.body->getAngularVelocity());
    b.rb->SetVelocity(b.velocity);
    b.rb->SetAngularVelocity(b.angularVelocity);
    // Rays cast before the next step see the body where it now is.
    world.updateSingleAabb(b.body.get());
}

// A body that moved far in this step (or between steps, by its transform) is swept along its
// path; whatever the sweep meets was touched in this step.
void BulletPhysicsWorld::Impl::SweepCrossings(BodyEntry& b) {
    if (b.primary == nullptr || !b.inWorld) {
        b.hasSweepFrom = false;
        return;
    }
    const glm::vec3 to = b.pose.position;
    const glm::vec3 from = b.sweepFrom;
    const bool swept = b.hasSweepFrom;
    b.sweepFrom = to;
    b.hasSweepFrom = true;
    const float distance = glm::length(to - from);
    if (!swept || distance <= b.sweepThreshold || distance > kMaxSweep) {
        return;
    }
    btSphereShape sphere(b.sweepRadius);
    const btQuaternion rotation = ToBt(b.pose.rotation);
    sweepHits.clear();
    SweepCallback callback(*b.primary, sweepHits);
    const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
    callback.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
    callback.m_collisionFilterMask = proxy->m_collisionFilterMask;
    world.convexSweepTest(&sphere, btTransform(rotation, ToBt(from)),
                          btTransform(rotation, ToBt(to)), callback);
    for (const SweepHit& hit : sweepHits) {
        AddPair(*b.primary, *hit.entry, hit.point, hit.point, hit.normal, 0.0f);
    }
}

void BulletPhysicsWorld::Impl::FindNewPairs() {
    std::sort(current.begin(), current.end(), [](const ContactPair& x, const ContactPair& y) {
        return x.key != y.key ? x.key < y.key : x.distance < y.distance;
    });
    auto last =
        std::unique(current.begin(), current.end(),
                    [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; });
    current.erase(last, current.end());
    events.clear();
    size_t p = 0;
    for (const ContactPair& c : current) {
        while (p < previousKeys.size() && previousKeys[p] < c.key) {
            ++p;
        }
        if (p < previousKeys.size() && previousKeys[p] == c.key) {
            continue;
        }
        events.push_back({Ref<Collider>(c.a->collider), Ref<Collider>(c.b->collider), c.pointOnA,
                          c.pointOnB, c.normal, c.a->trigger || c.b->trigger});
    }
    previousKeys.clear();
    for (const ContactPair& c : current) {
        previousKeys.push_back(c.key);
    }
}

bool BulletPhysicsWorld::Impl::StillTouching(const PendingEvent& e) const {
    const Collider* a = e.a.Get();
    const Collider* b = e.b.Get();
    return a != nullptr && b != nullptr && Handle(*a) != nullptr && Handle(*b) != nullptr;
}

// Both sides are told, the lower id first. A callback may destroy objects or switch
// colliders off: the rest of that pair's callbacks are then dropped, as a collider that is
// gone or off takes no part in contacts.
void BulletPhysicsWorld::Impl::Dispatch() {
    for (const PendingEvent& e : events) {
        Deliver(e, true);
        Deliver(e, false);
    }
    events.clear();
}

void BulletPhysicsWorld::Impl::Deliver(const PendingEvent& e, bool sideA) {
    if (!StillTouching(e)) {
        return;
    }
    Collider& self = sideA ? *e.a.Get() : *e.b.Get();
    Collider& other = sideA ? *e.b.Get() : *e.a.Get();
    GameObject& object = self.gameObject();
    // The other side's surface point; the normal points from the other side toward this one.
    const Collision collision{&other.gameObject(), &other.transform(), &other,
                              sideA ? e.pointOnB : e.pointOnA, sideA ? e.normal : -e.normal};
    // Components added by a callback wait for the next contact.
    const size_t count = object.Components().size();
    for (size_t i = 0; i < count && StillTouching(e); ++i) {
        Component& c = *object.Components()[i];
        if (!c.IsActiveAndEnabled()) {
            continue;
        }
        if (e.trigger) {
            c.OnTriggerEnter(other);
        } else {
            c.OnCollisionEnter(collision);
        }
    }
}

// --- Rays ------------------------------------------------------------------------------

bool BulletPhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                 float maxDistance, uint32_t layerMask, RaycastHit& hit) {
    Impl& m = *impl_;
    m.SyncPlacement();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction * maxDistance);
    RayCallback callback(from, to, layerMask);
    m.world.rayTest(from, to, callback);
    if (!callback.hasHit()) {
        return false;
    }
    ColliderEntry* e = EntryOf(callback.m_collisionObject);
    if (e == nullptr) {
        return false;
    }
    hit.point = ToGlm(callback.m_hitPointWorld);
    const glm::vec3 n = ToGlm(callback.m_hitNormalWorld);
    hit.normal = glm::length(n) > 0.0f ? glm::normalize(n) : -direction;
    hit.distance = callback.m_closestHitFraction * maxDistance;
    hit.collider = e->collider;
    hit.gameObject = e->object;
    hit.transform = &e->object->transform();
    return true;
}

// --- Overlaps --------------------------------------------------------------------------

int BulletPhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                      bool includeTriggers, std::vector<Collider*>* results) {
    Impl& m = *impl_;
    m.SyncPlacement();
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    // Colliders that never moved keep bounds without Bullet's contact margin, so the sphere's
    // bounds are widened by the offset at which shapes count as touching.
    const btVector3 reach(radius + kContactOffset, radius + kContactOffset,
                          radius + kContactOffset);
    OverlapCallback callback(m.world, query, layerMask, includeTriggers, results);
    m.broadphase.aabbTest(ToBt(center) - reach, ToBt(center) + reach, callback);
    return callback.Found();
}

} // namespace platform
