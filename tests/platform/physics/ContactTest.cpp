// Contact-enter events: which pairs report, how often, and to whom.

#include "PhysicsFixture.h"

#include <algorithm>
#include <functional>

namespace physics_test {
namespace {

constexpr float kDt = platform::Clock::kFixedStep;
// 2.4 units per step: the ship's top speed.
constexpr float kTopSpeed = 2.4f / kDt;

struct Scene : PhysicsFixture {
    GameObject* ball = nullptr;
    GameObject* other = nullptr;
    GameObject* parent = nullptr;
};

struct ContactCase {
    const char* name;
    // Builds the scene; `ball` is the moving side.
    std::function<void(Scene&)> build;
    int steps;
    // Runs before each step (index from 0); may move objects or switch colliders.
    std::function<void(Scene&, int)> beforeStep;
    std::vector<std::string> expected;
    // Checks on the final state.
    std::function<void(Scene&)> check;
};

void Launch(Scene& s, const glm::vec3& velocity) {
    PhysicsFixture::BodyOf(s.ball)->SetVelocity(velocity);
}

// Moves the ball by its transform, as a kinematic body is moved.
void Nudge(Scene& s, const glm::vec3& by) {
    s.ball->transform().Translate(by);
}

const std::vector<std::string> kBallAndWall{"Ball hit Wall", "Wall hit Ball"};
const std::vector<std::string> kBallAndGate{"Ball entered Gate", "Gate entered Ball"};

std::vector<ContactCase> Cases() {
    return {
        {"DynamicSphereIntoStaticBox",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
             Launch(s, {0, 0, 10});
         },
         40, nullptr, kBallAndWall,
         [](Scene& s) {
             // Stopped at the wall's face (z = 2.5), not inside or beyond it.
             EXPECT_LT(s.ball->transform().Position().z, 2.05f);
             EXPECT_GT(s.ball->transform().Position().z, 1.9f);
         }},
        {"DynamicSphereIntoTrigger",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
             s.other = s.Box("Gate", {0, 0, 3}, {2, 2, 1}, Body::None, true);
             Launch(s, {0, 0, 10});
         },
         60, nullptr, kBallAndGate,
         [](Scene& s) {
             // A trigger neither stops nor slows what passes.
             EXPECT_NEAR(s.ball->transform().Position().z, 12.0f, 0.05f);
             EXPECT_NEAR(PhysicsFixture::BodyOf(s.ball)->velocity().z, 10.0f, 1e-3f);
         }},
        {"FastSphereCannotCrossThinWall",
         [](Scene& s) {
             // Sampled every 2.4 units the ball's volume never overlaps the wall
             // (z 10.6 to 10.9): without continuous detection it would pass.
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
             s.other = s.Box("Wall", {0, 0, 10.75f}, {4, 4, 0.3f}, Body::None);
             Launch(s, {0, 0, kTopSpeed});
         },
         12, nullptr, kBallAndWall,
         [](Scene& s) { EXPECT_LT(s.ball->transform().Position().z, 10.6f); }},
        {"FastSphereCannotSkipThinTrigger",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
             s.other = s.Box("Gate", {0, 0, 10.75f}, {4, 4, 0.3f}, Body::None, true);
             Launch(s, {0, 0, kTopSpeed});
         },
         12, nullptr, kBallAndGate,
         [](Scene& s) { EXPECT_GT(s.ball->transform().Position().z, 20.0f); }},
        {"KinematicSphereMovedThroughThinWall",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 10.75f}, {4, 4, 0.3f}, Body::None);
         },
         12,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 2.4f});
         },
         kBallAndWall, nullptr},
        {"KinematicSphereIgnoresVelocityAndFollowsTransform",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             PhysicsFixture::BodyOf(s.ball)->useGravity = true;
             Launch(s, {0, 0, 50});
             PhysicsFixture::BodyOf(s.ball)->AddForce({0, 1000, 0});
         },
         10,
         [](Scene& s, int step) {
             s.ball->transform().SetPosition({0.1f * step, 0, 0});
         },
         {},
         [](Scene& s) {
             const glm::vec3 p = s.ball->transform().Position();
             EXPECT_FLOAT_EQ(p.x, 0.9f);
             EXPECT_FLOAT_EQ(p.y, 0.0f);
             EXPECT_FLOAT_EQ(p.z, 0.0f);
         }},
        {"KinematicSphereIntoStaticBox",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
         },
         30,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 0.2f});
         },
         kBallAndWall, nullptr},
        {"KinematicSphereIntoKinematicBox",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::Kinematic);
         },
         30,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 0.2f});
         },
         kBallAndWall, nullptr},
        {"KinematicSphereIntoTrigger",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.other = s.Box("Gate", {0, 0, 3}, {2, 2, 1}, Body::None, true);
         },
         30,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 0.2f});
         },
         kBallAndGate, nullptr},
        {"SpherePassingATriggersCornerDoesNotEnter",
         // Their bounding boxes overlap; the shapes stay 0.13 apart.
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {1.8f, 1.8f, -5}, 1.0f, Body::Kinematic);
             s.other = s.Box("Gate", {0, 0, 0}, {2, 2, 2}, Body::None, true);
         },
         50,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 0.2f});
         },
         {},
         nullptr},
        {"SpherePassingABoxsCornerDoesNotHit",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {1.8f, 1.8f, -5}, 1.0f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 0}, {2, 2, 2}, Body::None);
         },
         50,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 0.2f});
         },
         {},
         nullptr},
        {"ABodysOwnCollidersNeverMeetIt",
         // A second solid collider on the ball, right in its path, and a trigger on its child
         // around it: no events, and continuous collision does not stop the ball on its own
         // parts.
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
             s.ball->AddComponent<BoxCollider>()->center = {0, 0, 2.0f};
             s.Box("Aura", {0, 0, 0.5f}, {2, 2, 2}, Body::None, true, &s.ball->transform());
             Launch(s, {0, 0, kTopSpeed});
         },
         5,
         nullptr,
         {},
         [](Scene& s) { EXPECT_NEAR(s.ball->transform().Position().z, 12.0f, 1e-3f); }},
        {"TwoCollidersWithoutBodyNeverMeet",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::None);
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
         },
         30,
         [](Scene& s, int) {
             Nudge(s, {0, 0, 0.2f});
         },
         {},
         nullptr},
        {"StayingInContactReportsOnceAndTouchingAgainIsNew",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 2}, {2, 2, 1}, Body::None);
         },
         30,
         [](Scene& s, int step) {
             // In from step 0, held inside until 10, out by 15, back in at 20.
             const float z = step < 10 ? 1.5f : (step < 20 ? -2.0f : 1.5f);
             s.ball->transform().SetPosition({0, 0, step < 5 ? 0.0f : z});
         },
         {"Ball hit Wall", "Wall hit Ball", "Ball hit Wall", "Wall hit Ball"},
         nullptr},
        {"ColliderSwitchedOffThenOnWhileStillTouching",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
             s.other->GetComponent<Collider>()->SetEnabled(false);
         },
         20,
         [](Scene& s, int step) {
             s.ball->transform().SetPosition({0, 0, step < 3 ? 0.0f : 2.5f});
             if (step == 10) {
                 // Nothing while off, although the ball has been inside the wall for steps.
                 EXPECT_TRUE(s.journal.empty());
                 s.other->GetComponent<Collider>()->SetEnabled(true);
             }
         },
         kBallAndWall, nullptr},
        {"ColliderSwitchedOffAndOnAgainInContactIsNew",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 2.5f}, 0.5f, Body::Kinematic);
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
         },
         10,
         [](Scene& s, int step) { s.ball->GetComponent<Collider>()->SetEnabled(step != 4); },
         {"Ball hit Wall", "Wall hit Ball", "Ball hit Wall", "Wall hit Ball"},
         nullptr},
        {"StaticColliderMovedByItsParent",
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
             s.parent = s.world.CreateObject("Piece");
             s.parent->transform().SetPosition({0, 0, 5});
             s.other =
                 s.Box("Wall", {0, 0, 5}, {2, 2, 1}, Body::None, false, &s.parent->transform());
         },
         20,
         [](Scene& s, int) {
             s.parent->transform().Translate({0, 0, -0.4f});
         },
         kBallAndWall,
         [](Scene& s) {
             // The wall went on with its parent past the ball; the contact ended long ago.
             EXPECT_NEAR(s.other->transform().Position().z, -3.0f, 1e-4f);
         }},
        {"KinematicBodyMovedByItsParent",
         [](Scene& s) {
             s.parent = s.world.CreateObject("Piece");
             s.ball =
                 s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic, false, &s.parent->transform());
             s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
         },
         20,
         [](Scene& s, int) {
             s.parent->transform().Translate({0, 0, 0.2f});
         },
         kBallAndWall, nullptr},
        {"DynamicSphereIntoBoxOfAKinematicParentsChild",
         // A collider on a child of a kinematic body counts as that body's side.
         [](Scene& s) {
             s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
             s.parent = s.world.CreateObject("Door");
             s.AddBody(s.parent, Body::Kinematic);
             s.other =
                 s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None, false, &s.parent->transform());
             Launch(s, {0, 0, 10});
         },
         40, nullptr, kBallAndWall, nullptr},
    };
}

void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.name;
}

class ContactTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactTest, ReportsEachNewPairOnceToBothSides) {
    const ContactCase& c = GetParam();
    Scene s;
    c.build(s);
    for (int i = 0; i < c.steps; ++i) {
        if (c.beforeStep) {
            c.beforeStep(s, i);
        }
        s.Step();
    }
    // Which side of a pair hears first is not promised: compare as multisets.
    std::vector<std::string> got = s.journal;
    std::vector<std::string> want = c.expected;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    if (c.check) {
        c.check(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ContactTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ContactCase>& p) {
                             return std::string(p.param.name);
                         });

// An event comes after the very step in which the ball reaches the wall: never before it
// touches, never a step late, whatever its speed.
class ArrivalTest : public ::testing::TestWithParam<float> {};

TEST_P(ArrivalTest, EventComesInTheStepTheBallArrives) {
    const float speed = GetParam();
    Scene s;
    s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Dynamic);
    s.other = s.Box("Wall", {0, 0, 10.75f}, {4, 4, 0.3f}, Body::None);
    Launch(s, {0, 0, speed});
    constexpr float kFace = 10.6f;
    for (int i = 0; i < 200 && s.journal.empty(); ++i) {
        s.Step();
        const float front = s.ball->transform().Position().z + 0.5f;
        if (s.journal.empty()) {
            ASSERT_LT(front, kFace) << "touching after step " << i << " without an event";
        } else {
            EXPECT_GE(front, kFace - platform::BulletPhysicsWorld::kContactOffset);
        }
    }
    EXPECT_EQ(s.journal.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ArrivalTest, ::testing::Values(3.0f, 10.0f, 60.0f, kTopSpeed));

// The record names the other object and says where they met.
TEST(ContactRecord, NamesTheOtherSideWithPointAndNormal) {
    Scene s;
    s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
    s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
    s.ball->transform().SetPosition({0, 0, 2.0f});
    s.Step();
    const Collision& seenByBall = PhysicsFixture::LogOf(s.ball)->last;
    const Collision& seenByWall = PhysicsFixture::LogOf(s.other)->last;
    ASSERT_EQ(seenByBall.gameObject, s.other);
    EXPECT_EQ(seenByBall.transform, &s.other->transform());
    EXPECT_EQ(seenByBall.collider, s.other->GetComponent<Collider>());
    ASSERT_EQ(seenByWall.gameObject, s.ball);
    // The wall's face is at z = 2.5; each side's normal pushes it away from the other.
    EXPECT_NEAR(seenByBall.point.z, 2.5f, 0.05f);
    EXPECT_NEAR(seenByBall.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(seenByWall.normal.z, 1.0f, 1e-3f);
}

TEST(ContactRecord, EveryActiveEnabledComponentOfTheObjectIsTold) {
    Scene s;
    s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
    s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
    auto* second = s.ball->AddComponent<ContactLog>();
    auto* switchedOff = s.ball->AddComponent<ContactLog>();
    switchedOff->SetEnabled(false);
    s.ball->transform().SetPosition({0, 0, 2.0f});
    s.Step();
    EXPECT_EQ(PhysicsFixture::LogOf(s.ball)->collisions, 1);
    EXPECT_EQ(second->collisions, 1);
    EXPECT_EQ(switchedOff->collisions, 0);
}

// Handlers may destroy what they hit or switch their own collider off, as the crash logic
// does; nothing is told about a collider after that.
TEST(ContactRecord, HandlerThatDestroysTheOtherSideStopsItsEvents) {
    Scene s;
    s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
    s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
    PhysicsFixture::LogOf(s.ball)->destroyOther = true;
    s.ball->transform().SetPosition({0, 0, 2.0f});
    s.Step(3);
    EXPECT_EQ(s.journal, std::vector<std::string>{"Ball hit Wall"});
}

TEST(ContactRecord, HandlerThatSwitchesItsColliderOffHearsNoMore) {
    Scene s;
    s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
    s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
    s.Box("Mine", {0, 0, 1.2f}, {1, 1, 1}, Body::None);
    PhysicsFixture::LogOf(s.ball)->switchOwnColliderOff = true;
    s.ball->transform().SetPosition({0, 0, 2.0f});
    s.Step(3);
    // The ball touched both in one step; its first handler switched it off.
    ASSERT_EQ(s.journal.size(), 1u);
    EXPECT_EQ(s.journal[0].rfind("Ball hit ", 0), 0u);
}

TEST(ContactRecord, InactiveObjectsGetNoContactsAndLeaveAtOnce) {
    Scene s;
    s.ball = s.Sphere("Ball", {0, 0, 0}, 0.5f, Body::Kinematic);
    s.other = s.Box("Wall", {0, 0, 3}, {2, 2, 1}, Body::None);
    const int held = s.physics.CollisionObjectCount();
    s.other->SetActive(false);
    EXPECT_EQ(s.physics.CollisionObjectCount(), held - 1);
    s.ball->transform().SetPosition({0, 0, 2.0f});
    s.Step(2);
    EXPECT_TRUE(s.journal.empty());
    s.other->SetActive(true);
    s.Step();
    EXPECT_EQ(s.journal, kBallAndWall);
}

} // namespace
} // namespace physics_test
