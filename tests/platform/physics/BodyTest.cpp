// Rigid bodies: motion read back after each step, forces, gravity and drag in the common
// engine's terms, teleports, the kinematic switch, shapes and scene data.

#include "PhysicsFixture.h"

#include "platform/log/Log.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/SceneLoader.h"

namespace physics_test {
namespace {

using platform::CylinderCollider;
using platform::Physics;
using platform::RaycastHit;

constexpr float kDt = platform::Clock::kFixedStep;

// One row of the motion table: the body's settings, its push and the velocity expected after fifty
// steps.
struct MotionCase {
    const char* name;
    bool gravity;
    float mass;
    float drag;
    glm::vec3 startVelocity;
    // Added before every step.
    glm::vec3 force;
    glm::vec3 velocityAfterOneSecond;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of MotionCase. Without it a failure would show the raw bytes of the row.
void PrintTo(const MotionCase& c, std::ostream* os) {
    *os << c.name;
}

class MotionTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(MotionTest, VelocityAfterOneSecond) {
    const MotionCase& c = GetParam();
    PhysicsFixture s;
    GameObject* ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ball);
    rb->useGravity = c.gravity;
    rb->mass = c.mass;
    rb->drag = c.drag;
    rb->angularDrag = 0.0f;
    rb->SetVelocity(c.startVelocity);
    glm::vec3 travelled(0.0f);
    for (int i = 0; i < 50; ++i) {
        // A force counts for one step only, so a steady push has to be added again before each
        // one.
        rb->AddForce(c.force);
        s.Step();
        // Uses the velocity after the step, because the position moves by the new velocity.
        // Falling for fifty steps gives 9.81 * 0.0004 * 1275 = 5.003 down, not the 4.905 of the
        // exact formula, and the tolerance is tight enough to tell them apart.
        travelled += rb->velocity() * kDt;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rb->velocity()[i], c.velocityAfterOneSecond[i], 1e-3f) << "axis " << i;
        // The object is where the body went: the read-back velocities add up to its place.
        EXPECT_NEAR(ball->transform().Position()[i], travelled[i], 1e-3f) << "axis " << i;
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MotionTest,
    ::testing::Values(
        MotionCase{"Falls", true, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}, {0, -9.81f, 0}},
        MotionCase{"GravityOff", false, 1.0f, 0.0f, {0, 0, 3}, {0, 0, 0}, {0, 0, 3}},
        // a = F / m = 1 for a second.
        MotionCase{"ContinuousForce", false, 2.0f, 0.0f, {0, 0, 0}, {0, 0, 2}, {0, 0, 1}},
        // Divided by (1 + 1 * 0.02) fifty times.
        MotionCase{"Drag", false, 1.0f, 1.0f, {10, 0, 0}, {0, 0, 0}, {3.7153f, 0, 0}}),
    [](const ::testing::TestParamInfo<MotionCase>& p) { return std::string(p.param.name); });

TEST(BodyPlacement, DynamicBodyPlacedByCodeIsThereAtTheNextStepAndKeepsItsVelocity) {
    PhysicsFixture s;
    GameObject* ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ball);
    rb->SetVelocity({0, 0, 5});
    // Ten steps are 0.2 s, which at speed 5 carries the ball to z = 1.
    s.Step(10);
    EXPECT_NEAR(ball->transform().Position().z, 1.0f, 1e-4f);
    ball->transform().SetPosition({3, -100, 40});
    s.Step();
    const glm::vec3 p = ball->transform().Position();
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, -100.0f, 1e-4f);
    // The step starts from the place set by code and moves on from there: 40 + 5 * 0.02 = 40.1. A
    // body that ignored the new place would be near z = 1.1.
    EXPECT_NEAR(p.z, 40.1f, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 5.0f, 1e-4f);
}

TEST(BodyPlacement, OrientationSetByCodeIsKeptAndReadBack) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    PhysicsFixture::BodyOf(ship)->SetVelocity({0, 0, 2});
    // The same orientation can also be written as (160, 0, 180). The read-back has to give the
    // angles in the form in which they were set.
    ship->transform().SetEulerAngles({20, 180, 0});
    s.Step(3);
    const glm::vec3 e = ship->transform().EulerAngles();
    EXPECT_NEAR(e.x, 20.0f, 1e-2f);
    EXPECT_NEAR(e.y, 180.0f, 1e-2f);
}

TEST(BodyPlacement, CentreOffsetMovesTheShapeNotTheObject) {
    PhysicsFixture s;
    GameObject* ball = s.Object("Ball", {0, 0, 0});
    ball->AddComponent<SphereCollider>()->center = {0, 2, 0};
    s.AddBody(ball, Body::Dynamic)->SetVelocity({0, 0, 1});
    s.Step(50);
    const glm::vec3 p = ball->transform().Position();
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 1.0f, 1e-3f);
    RaycastHit hit;
    // The object is at z = 1 and its shape 2 above it. A ray at y = 2 therefore meets the front of
    // the sphere of radius 0.5 at z = 0.5.
    ASSERT_TRUE(Physics::Raycast({0, 2, -5}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.point.z, 0.5f, 1e-3f);
}

TEST(KinematicSwitch, FreezingAndReleasingStartsFromRestWhereTheBodyIs) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ship);
    rb->SetVelocity({0, 0, 10});
    s.Step(5);
    // The crash freeze: kinematic, at rest, then held for a while.
    rb->SetKinematic(true);
    rb->SetVelocity({0, 0, 0});
    rb->SetAngularVelocity({0, 0, 0});
    const glm::vec3 frozenAt = ship->transform().Position();
    s.Step(20);
    // Compared exactly, not within a tolerance: twenty steps must not move a frozen body at all.
    EXPECT_EQ(ship->transform().Position(), frozenAt);
    EXPECT_TRUE(rb->IsKinematic());
    // Released: a dynamic body again, at rest where it was.
    rb->SetKinematic(false);
    s.Step(5);
    // Had the old speed of 10 survived the freeze, these five steps would have carried the ship a
    // whole unit.
    EXPECT_NEAR(glm::length(ship->transform().Position() - frozenAt), 0.0f, 1e-5f);
    rb->SetVelocity({0, 0, 4});
    s.Step(5);
    // Five steps at speed 4 are 0.1 s, so 0.4 further on; the released body answers to velocity
    // again.
    EXPECT_NEAR(ship->transform().Position().z - frozenAt.z, 0.4f, 1e-4f);
}

TEST(KinematicSwitch, ABodyWithItsColliderOffStillMovesAndMeetsNothing) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
    ship->GetComponent<Collider>()->SetEnabled(false);
    PhysicsFixture::BodyOf(ship)->SetVelocity({0, 0, 10});
    s.Step(50);
    // The wall stands in the path at z = 3, and the ship still covers the full 10 units of its
    // second.
    EXPECT_NEAR(ship->transform().Position().z, 10.0f, 1e-3f);
    EXPECT_TRUE(s.journal.empty());
}

TEST(Shapes, CylinderRunsAlongItsDirectionAndFollowsScale) {
    PhysicsFixture s;
    GameObject* post = s.Object("Post", {0, 0, 0});
    auto* c = post->AddComponent<CylinderCollider>();
    c->radius = 0.5f;
    c->height = 2.0f;
    c->direction = 2;
    post->transform().SetLocalScale({3, 1, 2});
    RaycastHit hit;
    // Along z: half the height (1) times the z scale (2).
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    // Across: the radius (0.5) times the larger of the other two scales (3).
    ASSERT_TRUE(Physics::Raycast({0, -10, 0}, {0, 1, 0}, 100, hit));
    // The ray runs along y, whose own scale is 1, yet the surface is 1.5 from the axis: the
    // section stays round and takes the x scale of 3.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    // Scaled again between steps: the shape is rebuilt.
    post->transform().SetLocalScale({1, 1, 1});
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, 100, hit));
    // Half the unscaled height is 1, so 10 - 1 = 9. No step runs in between, so the ray itself has
    // to bring the new scale in.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
}

TEST(Shapes, BadSizesAreLoggedAndStillMakeAShape) {
    PhysicsFixture s;
    // Has to exist before the bad values are set, to catch the warnings they cause.
    platform::LogCapture log;
    GameObject* ball = s.Object("Ball", {0, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = -1.0f;
    RaycastHit hit;
    // Taken as radius 1.
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_TRUE(log.Contains("negative radius", platform::LogLevel::Warning));
    GameObject* post = s.Object("Post", {5, 0, 0});
    post->AddComponent<CylinderCollider>()->direction = 7;
    // Set after it joined: noticed (and logged) when next placed, here by the ray. The
    // height runs along y.
    EXPECT_TRUE(Physics::Raycast({5, -10, 0}, {0, 1, 0}, 100, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_TRUE(log.Contains("direction", platform::LogLevel::Warning));
}

TEST(Shapes, NonPositiveMassIsLoggedAndTheBodyStillMoves) {
    PhysicsFixture s;
    platform::LogCapture log;
    GameObject* ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ball);
    rb->mass = 0.0f;
    rb->SetVelocity({1, 0, 0});
    s.Step(50);
    EXPECT_TRUE(log.Contains("mass", platform::LogLevel::Warning));
    // One unit in one second: the zero mass is warned about, and the velocity still carries the
    // body.
    EXPECT_NEAR(ball->transform().Position().x, 1.0f, 1e-3f);
}

TEST(SceneData, ComponentsReadTheCommonEngineFieldNames) {
    // The loader makes components from type names in the text, so the types are registered before
    // the scene is built.
    platform::RegisterPhysicsTypes(platform::TypeRegistry::Instance());
    PhysicsFixture s;
    platform::SceneLoader loader{"unused"};
    std::string error;
    ASSERT_TRUE(loader.BuildSceneText(s.world, R"({"objects": [
      { "name": "Player", "components": [
          { "type": "Rigidbody", "fields": { "mass": 2, "drag": 0.5, "angularDrag": 0.1,
                                             "useGravity": false, "isKinematic": true } },
          { "type": "SphereCollider", "fields": { "radius": 0.75, "center": [0, 1, 0] } } ] },
      { "name": "Gate", "position": [0, 0, 10], "components": [
          { "type": "BoxCollider", "fields": { "size": [4, 4, 1], "isTrigger": true } } ] },
      { "name": "Post", "position": [0, 0, 20], "components": [
          { "type": "CylinderCollider", "enabled": false,
            "fields": { "radius": 1, "height": 3, "direction": 2 } } ] }
    ]})",
                                      "scenes/Test.json", error))
        << error;
    Rigidbody* rb = s.world.Find("Player")->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass, 2.0f);
    EXPECT_FLOAT_EQ(rb->drag, 0.5f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.1f);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_TRUE(rb->IsKinematic());
    auto* sphere = s.world.Find("Player")->GetComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->radius, 0.75f);
    EXPECT_EQ(sphere->center, glm::vec3(0, 1, 0));
    // Asks for the base type and gets the BoxCollider, so code can reach a collider without
    // knowing its shape.
    EXPECT_TRUE(s.world.Find("Gate")->GetComponent<Collider>()->isTrigger);
    auto* post = s.world.Find("Post")->GetComponent<CylinderCollider>();
    EXPECT_EQ(post->direction, 2);
    EXPECT_FALSE(post->Enabled());
    // The trigger is not hit and the switched-off post is not there.
    RaycastHit hit;
    // Starts beyond the player's sphere, so only the gate at z = 10 and the post at z = 20 lie
    // ahead.
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, 100, hit));
    ASSERT_TRUE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.gameObject->Name(), "Player");
    // The sphere's centre is at y = 1, level with the ray, and its front is 0.75 nearer: 5 - 0.75
    // = 4.25.
    EXPECT_NEAR(hit.distance, 4.25f, 1e-3f);
    ASSERT_NE(platform::TypeRegistry::Instance().Find("Collider"), nullptr);
    // Lookup by name must also accept the base type's name and give the same component as the
    // typed lookup.
    EXPECT_EQ(s.world.Find("Gate")->GetComponent("Collider"),
              s.world.Find("Gate")->GetComponent<Collider>());
}

} // namespace
} // namespace physics_test
