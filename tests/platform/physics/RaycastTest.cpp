// Ray casts: closest hit, maximum distance, misses, triggers, layers, and colliders placed
// by code between steps.

#include "PhysicsFixture.h"

#include "platform/log/Log.h"
#include "platform/physics/null/NullPhysicsWorld.h"

#include <cmath>
#include <limits>

namespace physics_test {
namespace {

using platform::Physics;
using platform::RaycastHit;

struct RayCase {
    const char* name;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    // Bit n lets layer n through, so the row that clears 1u << 3 looks past Near, which sits on
    // layer 3.
    uint32_t layerMask;
    // Empty when the ray should miss.
    std::string hitName;
    // World units from the origin, whatever the length of direction: from z = 7 along (0, 0, 3)
    // the face at 9.5 is 2.5 away. Not read for a miss.
    float distance;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RayCase.
void PrintTo(const RayCase& c, std::ostream* os) {
    *os << c.name;
}

class RaycastTest : public ::testing::TestWithParam<RayCase> {
protected:
    // Along +z: a trigger at 2, boxes (1 unit deep) at 5 ("Near", layer 3), 10 ("Middle")
    // and 15 ("Far"), and a scaled sphere off to the side.
    void SetUp() override {
        // Its near face is at 1.5, ahead of the boxes, so a ray from the origin reaches Near only
        // if triggers are passed over.
        s.Box("Gate", {0, 0, 2}, {4, 4, 1}, Body::None, true);
        s.Box("Near", {0, 0, 5}, {2, 2, 1}, Body::None)->SetLayer(3);
        s.Box("Middle", {0, 0, 10}, {2, 2, 1}, Body::None);
        s.Box("Far", {0, 0, 15}, {2, 2, 1}, Body::Kinematic);
        GameObject* big = s.Sphere("Big", {10, 0, 0}, 0.5f, Body::None);
        // Scaled after the collider exists and with no step before the cast, so the query has to
        // pick up the current scale.
        big->transform().SetLocalScale({1, 4, 2});
    }
    // Each row gets a new fixture; its constructor makes its physics world the current one and its
    // destructor clears that again.
    PhysicsFixture s;
};

TEST_P(RaycastTest, FindsTheClosestHitWithinReach) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    const bool found = Physics::Raycast(c.origin, c.direction, c.maxDistance, hit, c.layerMask);
    if (c.hitName.empty()) {
        EXPECT_FALSE(found) << "hit " << (hit.gameObject ? hit.gameObject->Name() : "?");
        return;
    }
    // Stops here on a miss, because the checks below dereference hit.gameObject.
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.gameObject->Name(), c.hitName);
    EXPECT_EQ(hit.transform, &hit.gameObject->transform());
    EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    const glm::vec3 unit = glm::normalize(c.direction);
    const glm::vec3 expectedPoint = c.origin + unit * c.distance;
    EXPECT_NEAR(glm::length(hit.point - expectedPoint), 0.0f, 1e-3f);
    // The normal faces back along the ray for these square-on hits.
    EXPECT_NEAR(glm::dot(hit.normal, unit), -1.0f, 1e-3f);
}

constexpr uint32_t kAll = Physics::kAllLayers;

// Box faces lie half a unit either side of the centre: Near is met at 5 - 0.5 = 4.5, and Far, from
// z = 30, at 30 - 15.5 = 14.5. MissAlongside runs at y = 3, above the boxes (top at 1) and the
// gate (top at 2). Miss ends at x = 5, short of Big, which starts at x = 8.
INSTANTIATE_TEST_SUITE_P(
    Table, RaycastTest,
    ::testing::Values(
        RayCase{
            "NearestOfSeveralIgnoringTheTrigger", {0, 0, 0}, {0, 0, 1}, 100, kAll, "Near", 4.5f},
        RayCase{"FromTheOtherEnd", {0, 0, 30}, {0, 0, -1}, 100, kAll, "Far", 14.5f},
        RayCase{"DirectionNeedNotBeUnit", {0, 0, 7}, {0, 0, 3}, 100, kAll, "Middle", 2.5f},
        RayCase{"MaxDistanceShortOfTheFace", {0, 0, 0}, {0, 0, 1}, 4.4f, kAll, "", 0},
        RayCase{"MaxDistanceJustPastTheFace", {0, 0, 0}, {0, 0, 1}, 4.6f, kAll, "Near", 4.5f},
        RayCase{"InfiniteDistance",
                {0, 0, 0},
                {0, 0, 1},
                std::numeric_limits<float>::infinity(),
                kAll,
                "Near",
                4.5f},
        RayCase{"Miss", {0, 0, 0}, {1, 0, 0}, 5, kAll, "", 0},
        RayCase{"MissAlongside", {0, 3, 0}, {0, 0, 1}, 100, kAll, "", 0},
        RayCase{
            "LayerLeftOutOfTheMask", {0, 0, 0}, {0, 0, 1}, 100, kAll & ~(1u << 3), "Middle", 9.5f},
        // Radius 0.5 times the largest scale factor (4).
        RayCase{"SphereFollowsWorldScale", {10, 0, -10}, {0, 0, 1}, 100, kAll, "Big", 8.0f},
        RayCase{"ZeroDistance", {0, 0, 0}, {0, 0, 1}, 0, kAll, "", 0}),
    [](const ::testing::TestParamInfo<RayCase>& p) { return std::string(p.param.name); });

TEST(RaycastPlacement, SeesObjectsWhereCodeLeftThemAndForgetsSwitchedOffOnesAtOnce) {
    PhysicsFixture s;
    GameObject* piece = s.world.CreateObject("Piece");
    GameObject* part = s.Box("Part", {0, 0, 5}, {2, 2, 1}, Body::None, false, &piece->transform());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // Moved by its parent between steps: the ray sees the new place without a step.
    piece->transform().Translate({0, 0, 3});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

    // No step runs anywhere in this test, so each switch has to reach the physics world before the
    // next cast.
    part->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    part->GetComponent<Collider>()->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));

    // Acts on the parent: the collider on the child has to go and come back with it.
    piece->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    piece->SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));

    s.world.DestroyImmediate(piece);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

TEST(RaycastPlacement, DestroyedAtTheEndOfTheFrameLeavesThen) {
    PhysicsFixture s;
    GameObject* part = s.Box("Part", {0, 0, 5}, {2, 2, 1}, Body::None);
    s.world.Destroy(part);
    RaycastHit hit;
    // Destroy is deferred, so the part is still hit until the frame run by Step has ended.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    s.Step();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

TEST(RaycastPlacement, RayStartingInsideAColliderDoesNotHitIt) {
    PhysicsFixture s;
    // Spans -2 to 2 on each axis, so the ray starts at its centre and must leave through the far
    // wall without reporting it.
    s.Box("Room", {0, 0, 0}, {4, 4, 4}, Body::None);
    s.Box("Beyond", {0, 0, 10}, {2, 2, 1}, Body::None);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.gameObject->Name(), "Beyond");
}

TEST(RaycastInput, UnusableRaysAreLoggedAndMiss) {
    PhysicsFixture s;
    s.Box("Wall", {0, 0, 5}, {2, 2, 1}, Body::None);
    platform::LogCapture log;
    RaycastHit hit;
    // In turn: a direction that cannot be normalised, a NaN reach and a NaN origin. Each has to
    // add one log line, hence the count of three.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100, hit));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, std::nanf(""), hit));
    EXPECT_FALSE(Physics::Raycast({std::nanf(""), 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains("Physics.Raycast", platform::LogLevel::Warning));
    EXPECT_EQ(hit.collider, nullptr);
}

// Does without PhysicsFixture, whose constructor would install a Bullet world, and relies on
// earlier tests having left no current one.
TEST(RaycastWorlds, NoWorldOrTheNullWorldMisses) {
    platform::World world;
    GameObject* wall = world.CreateObject("Wall");
    wall->transform().SetPosition({0, 0, 5});
    wall->AddComponent<BoxCollider>();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    platform::NullPhysicsWorld null;
    platform::PhysicsWorld::SetCurrent(&null);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    // Colliders made before a world was installed join it when it is.
    platform::BulletPhysicsWorld bullet;
    platform::PhysicsWorld::SetCurrent(&bullet);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    // Has to happen before bullet goes out of scope, or the current world would point at a
    // destroyed object for whatever runs next.
    platform::PhysicsWorld::SetCurrent(nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
}

} // namespace
} // namespace physics_test
