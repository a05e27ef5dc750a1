// Sphere overlap queries: which shapes count as touching (every collider kind, turned,
// scaled, under a moved parent), which colliders are seen (triggers, switched-off ones,
// inactive objects, layers), colliders moved since the last step, bad input, no world, and
// no allocation once warm.

#include "PhysicsFixture.h"

#include "common/AllocationCounter.h"
#include "platform/log/Log.h"
#include "platform/physics/null/NullPhysicsWorld.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace physics_test {
namespace {

using platform::CylinderCollider;
using platform::Physics;

constexpr float kProbeRadius = 0.8f;

// Object names of the colliders found, sorted, one entry per collider.
std::vector<std::string> Names(const std::vector<Collider*>& found) {
    std::vector<std::string> names;
    for (const Collider* c : found) {
        names.push_back(c->gameObject().Name());
    }
    std::sort(names.begin(), names.end());
    return names;
}

GameObject* Cylinder(PhysicsFixture& s, const glm::vec3& position, int direction) {
    GameObject* o = s.Object("Target", position);
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = 0.5f;
    c->height = 3.0f;
    c->direction = direction;
    return o;
}

glm::quat Turn(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), axis);
}

// One shape to probe: the scene that holds it, and a point on its surface (world) with the
// outward normal there. The probe sphere is put along the normal, touching or apart.
struct ShapeCase {
    const char* name;
    void (*build)(PhysicsFixture& s);
    glm::vec3 surface;
    glm::vec3 normal;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

const float kDiagonal = std::sqrt(0.5f);

const ShapeCase kShapeCases[] = {
    {"Sphere",
     [](PhysicsFixture& s) {
         s.Sphere("Target", {2, 0, 0}, 1.0f, Body::None);
     },
     {3, 0, 0},
     {1, 0, 0}},
    {"SphereAskew",
     [](PhysicsFixture& s) {
         s.Sphere("Target", {0, 0, 0}, 1.0f, Body::None);
     },
     glm::normalize(glm::vec3(1, -2, 3)), glm::normalize(glm::vec3(1, -2, 3))},
    {"BoxFace",
     [](PhysicsFixture& s) {
         s.Box("Target", {0, 0, 5}, {2, 4, 6}, Body::None);
     },
     {0, 2, 5},
     {0, 1, 0}},
    {"BoxTurned45",
     [](PhysicsFixture& s) {
         s.Box("Target", {0, 0, 0}, {2, 2, 2}, Body::None)
             ->transform()
             .SetRotation(Turn(45, {0, 0, 1}));
     },
     {kDiagonal, kDiagonal, 0},
     {kDiagonal, kDiagonal, 0}},
    {"BoxWithOffsetCentre",
     [](PhysicsFixture& s) {
         s.Box("Target", {0, 0, 0}, {2, 2, 2}, Body::None)->GetComponent<BoxCollider>()->center = {
             0, 3, 0};
     },
     {0, 4, 0},
     {0, 1, 0}},
    {"CylinderXSide",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 0);
     },
     {0, 0, -0.5f},
     {0, 0, -1}},
    {"CylinderXCap",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 0);
     },
     {1.5f, 0, 0},
     {1, 0, 0}},
    {"CylinderYSide",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 1);
     },
     {0.5f * kDiagonal, 0, 0.5f * kDiagonal},
     {kDiagonal, 0, kDiagonal}},
    {"CylinderYCap",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 1);
     },
     {0, -1.5f, 0},
     {0, -1, 0}},
    {"CylinderZSide",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 2);
     },
     {0, 0.5f, 0},
     {0, 1, 0}},
    {"CylinderZCap",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 2);
     },
     {0, 0, 1.5f},
     {0, 0, 1}},
    // A box of size 1 stretched four times along x.
    {"ScaledBox",
     [](PhysicsFixture& s) {
         s.Box("Target", {0, 0, 0}, {1, 1, 1}, Body::None)->transform().SetLocalScale({4, 1, 1});
     },
     {2, 0, 0},
     {1, 0, 0}},
    // The radius grows with the largest scale factor: 0.5 * 3 on every side.
    {"ScaledSphere",
     [](PhysicsFixture& s) {
         s.Sphere("Target", {0, 0, 0}, 0.5f, Body::None)->transform().SetLocalScale({1, 3, 1});
     },
     {1.5f, 0, 0},
     {1, 0, 0}},
    // Radius 0.5 times the larger of the x and z factors, height 3 times 1.
    {"ScaledCylinder",
     [](PhysicsFixture& s) {
         Cylinder(s, {0, 0, 0}, 1)->transform().SetLocalScale({2, 1, 1});
     },
     {0, 0, -1},
     {0, 0, -1}},
    // After a step the parent is moved, turned and scaled by code: the child's box (size 1 at
    // local z 2) is at x 1 + 2 * 2 = 5 with half size 1.
    {"ChildOfAMovedParent",
     [](PhysicsFixture& s) {
         GameObject* parent = s.world.CreateObject("Parent");
         s.Box("Target", {0, 0, 2}, {1, 1, 1}, Body::None, false, &parent->transform());
         s.Step();
         parent->transform().SetPosition({1, 0, 0});
         parent->transform().SetRotation(Turn(90, {0, 1, 0}));
         parent->transform().SetLocalScale({2, 2, 2});
     },
     {6, 0, 0},
     {1, 0, 0}},
    // The shapes of bodies are found as well as those of colliders without one.
    {"DynamicBody",
     [](PhysicsFixture& s) {
         s.Sphere("Target", {0, 0, 0}, 1.0f, Body::Dynamic);
     },
     {0, 1, 0},
     {0, 1, 0}},
    {"KinematicBody",
     [](PhysicsFixture& s) {
         s.Box("Target", {0, 0, 0}, {2, 2, 2}, Body::Kinematic);
     },
     {-1, 0, 0},
     {-1, 0, 0}},
};

class OverlapShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(OverlapShapeTest, TouchingCountsAndAGapDoesNot) {
    const ShapeCase& c = GetParam();
    PhysicsFixture s;
    c.build(s);
    struct Probe {
        float gap;
        bool found;
    };
    // A gap of 0.02 is wider than the collision margins Bullet keeps around its shapes.
    const Probe probes[] = {{-0.3f, true}, {0.0f, true}, {0.02f, false}, {0.05f, false}};
    std::vector<Collider*> found;
    for (const Probe& p : probes) {
        const glm::vec3 centre = c.surface + c.normal * (kProbeRadius + p.gap);
        EXPECT_EQ(Physics::CheckSphere(centre, kProbeRadius), p.found) << "gap " << p.gap;
        EXPECT_EQ(Physics::OverlapSphere(centre, kProbeRadius, found), p.found ? 1 : 0)
            << "gap " << p.gap;
        EXPECT_EQ(Names(found),
                  p.found ? std::vector<std::string>{"Target"} : std::vector<std::string>{})
            << "gap " << p.gap;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OverlapShapeTest, ::testing::ValuesIn(kShapeCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& p) {
                             return std::string(p.param.name);
                         });

// Which colliders a query sees, all of them overlapping the probe at the origin.
struct FilterCase {
    const char* name;
    uint32_t layerMask;
    bool includeTriggers;
    std::vector<std::string> found;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlapFilterTest : public ::testing::TestWithParam<FilterCase> {
protected:
    // "Solid" carries two colliders, each reported; "Gate" is a trigger; "Off" has its
    // collider switched off and "Asleep" is inactive; "Layer5" and "Layer31" are on those
    // layers, the rest on layer 0.
    void SetUp() override {
        GameObject* solid = s.Box("Solid", {0, 0, 0}, {1, 1, 1}, Body::None);
        solid->AddComponent<SphereCollider>()->center = {0, 0.5f, 0};
        s.Box("Gate", {0, 0, 0.5f}, {4, 4, 0.2f}, Body::None, true);
        s.Box("Off", {0, 0, 0}, {1, 1, 1}, Body::None)->GetComponent<Collider>()->SetEnabled(false);
        s.Box("Asleep", {0, 0, 0}, {1, 1, 1}, Body::None)->SetActive(false);
        s.Sphere("Layer5", {0.5f, 0, 0}, 0.5f, Body::Kinematic)->SetLayer(5);
        s.Sphere("Layer31", {-0.5f, 0, 0}, 0.5f, Body::None)->SetLayer(31);
        s.Box("Elsewhere", {0, 0, 10}, {1, 1, 1}, Body::None);
        s.Step();
    }
    PhysicsFixture s;
};

TEST_P(OverlapFilterTest, FindsEachMatchingColliderOnce) {
    const FilterCase& c = GetParam();
    std::vector<Collider*> found{nullptr, nullptr};
    const int count =
        Physics::OverlapSphere({0, 0, 0}, kProbeRadius, found, c.layerMask, c.includeTriggers);
    EXPECT_EQ(count, static_cast<int>(c.found.size()));
    EXPECT_EQ(Names(found), c.found);
    EXPECT_EQ(Physics::CheckSphere({0, 0, 0}, kProbeRadius, c.layerMask, c.includeTriggers),
              !c.found.empty());
}

constexpr uint32_t kAll = Physics::kAllLayers;

INSTANTIATE_TEST_SUITE_P(
    Table, OverlapFilterTest,
    ::testing::Values(
        FilterCase{"AllLayersNoTriggers", kAll, false, {"Layer31", "Layer5", "Solid", "Solid"}},
        FilterCase{
            "AllLayersWithTriggers", kAll, true, {"Gate", "Layer31", "Layer5", "Solid", "Solid"}},
        FilterCase{"OneLayer", 1u << 5, false, {"Layer5"}},
        FilterCase{"TopLayer", 1u << 31, true, {"Layer31"}},
        FilterCase{"AllButOneWithTriggers",
                   kAll & ~(1u << 5),
                   true,
                   {"Gate", "Layer31", "Solid", "Solid"}},
        FilterCase{"LayerZeroWithTriggers", 1u << 0, true, {"Gate", "Solid", "Solid"}},
        FilterCase{"NoLayers", 0, true, {}}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

TEST(OverlapPlacement, SeesCollidersWhereTheirTransformsAreNow) {
    PhysicsFixture s;
    GameObject* wall = s.Box("Wall", {0, 0, 0}, {1, 1, 1}, Body::None);
    GameObject* ball = s.Sphere("Ball", {0, 5, 0}, 0.5f, Body::Dynamic);
    GameObject* lift = s.Box("Lift", {0, -5, 0}, {1, 1, 1}, Body::Kinematic);
    s.Step();
    std::vector<Collider*> found;
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, kProbeRadius, found), 1);

    // Moved by code since the last step: found where they are, no longer where they were.
    wall->transform().SetPosition({10, 0, 0});
    ball->transform().SetPosition({0, 0, 0});
    lift->transform().SetPosition({0, 0, 1.2f});
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, kProbeRadius, found), 2);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Ball", "Lift"}));
    EXPECT_TRUE(Physics::CheckSphere({10, 0, 0}, kProbeRadius));
    EXPECT_FALSE(Physics::CheckSphere({0, -5, 0}, kProbeRadius));

    // Switched off or destroyed: gone at once.
    ball->GetComponent<Collider>()->SetEnabled(false);
    s.world.DestroyImmediate(lift);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, kProbeRadius, found), 0);
    EXPECT_TRUE(found.empty());
}

TEST(OverlapPlacement, ASphereAroundASmallColliderFindsIt) {
    PhysicsFixture s;
    s.Box("Pebble", {1, 1, 1}, {0.1f, 0.1f, 0.1f}, Body::None);
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 0}, 10.0f));
}

TEST(OverlapInput, UnusableSpheresAreLoggedAndFindNothing) {
    PhysicsFixture s;
    s.Box("Wall", {0, 0, 0}, {2, 2, 2}, Body::None);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad {
        glm::vec3 centre;
        float radius;
    };
    const Bad bad[] = {{{0, 0, 0}, 0.0f}, {{0, 0, 0}, -1.0f},  {{0, 0, 0}, nan},
                       {{0, 0, 0}, inf},  {{nan, 0, 0}, 1.0f}, {{0, inf, 0}, 1.0f}};
    for (const Bad& b : bad) {
        platform::LogCapture log;
        std::vector<Collider*> found{nullptr};
        EXPECT_EQ(Physics::OverlapSphere(b.centre, b.radius, found), 0);
        EXPECT_TRUE(found.empty());
        EXPECT_FALSE(Physics::CheckSphere(b.centre, b.radius));
        EXPECT_EQ(log.Lines().size(), 2u) << "radius " << b.radius;
        EXPECT_TRUE(log.Contains("Physics.OverlapSphere", platform::LogLevel::Warning));
        EXPECT_TRUE(log.Contains("Physics.CheckSphere", platform::LogLevel::Warning));
    }
}

TEST(OverlapWorlds, NoWorldOrTheNullWorldFindsNothing) {
    platform::World world;
    world.CreateObject("Wall")->AddComponent<BoxCollider>();
    std::vector<Collider*> found{nullptr};
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 1.0f));
    platform::NullPhysicsWorld null;
    platform::PhysicsWorld::SetCurrent(&null);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found), 0);
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 1.0f));
    platform::BulletPhysicsWorld bullet;
    platform::PhysicsWorld::SetCurrent(&bullet);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, found), 1);
    platform::PhysicsWorld::SetCurrent(nullptr);
}

TEST(OverlapAllocation, AWarmQueryAllocatesNothing) {
    PhysicsFixture s;
    for (int i = 0; i < 20; ++i) {
        s.Box("Wall", {static_cast<float>(i), 0, 0}, {1, 1, 1}, Body::None);
        s.Sphere("Trigger", {0, static_cast<float>(i), 0}, 0.5f, Body::None, true);
    }
    GameObject* door = s.Box("Door", {0, 0, 3}, {1, 1, 1}, Body::None);
    s.Sphere("Ship", {0, 0, -3}, 0.8f, Body::Kinematic);
    std::vector<Collider*> found;
    found.reserve(64);
    // Warm: every kind of pair tested once, the door moved once.
    for (int i = 0; i < 10; ++i) {
        door->transform().SetPosition({0, 0.1f * static_cast<float>(i), 3});
        Physics::OverlapSphere({0, 0, 0}, 20.0f, found, kAll, true);
        Physics::CheckSphere({0, 0, 3}, 1.0f);
        s.Step();
    }
    const testing_support::AllocationScope allocations;
    int total = 0;
    for (int i = 0; i < 100; ++i) {
        // The door keeps moving between queries, as parts of obstacles do.
        door->transform().SetPosition({0, 0.01f * static_cast<float>(i), 3});
        total += Physics::OverlapSphere({0, 0, 0}, 20.0f, found, kAll, true);
        total += Physics::CheckSphere({0, 0, 3}, 1.0f) ? 1 : 0;
        total += Physics::OverlapSphere({5, 0.5f, 0}, 0.8f, found);
    }
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_GT(total, 0);
}

} // namespace
} // namespace physics_test
