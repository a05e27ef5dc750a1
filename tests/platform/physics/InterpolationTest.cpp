// Interpolated bodies: what the transform shows between fixed steps at 60 frames a second,
// teleports from code, the physics pose inside the steps and for queries.

#include "PhysicsFixture.h"

#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace physics_test {
namespace {

using platform::Physics;
using platform::RigidbodyInterpolation;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTwoSeconds = 120;
constexpr float kSpeed = 30.0f;

// Writes down the transform's z in every FixedUpdate: the pose the fixed steps work on.
class StepWatcher : public platform::Component {
public:
    std::vector<float>* seen = nullptr;
    GameObject* watched = nullptr;
    void FixedUpdate() override { seen->push_back(watched->transform().Position().z); }
};

struct Flight {
    std::vector<float> shownZ;   // after every frame
    std::vector<float> stepZ;    // in every fixed step
    std::vector<float> physicsZ; // Rigidbody::PhysicsPosition after every frame
};

Flight FlyAtSixty(RigidbodyInterpolation interpolation) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ship);
    rb->useGravity = false;
    rb->interpolation = interpolation;
    Flight flight;
    GameObject* watcher = s.world.CreateObject("Watcher");
    auto* w = watcher->AddComponent<StepWatcher>();
    w->seen = &flight.stepZ;
    w->watched = ship;
    rb->SetVelocity({0, 0, kSpeed});
    for (int i = 0; i < kTwoSeconds; ++i) {
        s.world.Frame(kFrame);
        flight.shownZ.push_back(ship->transform().Position().z);
        flight.physicsZ.push_back(rb->PhysicsPosition().z);
    }
    return flight;
}

std::vector<float> Advances(const std::vector<float>& z) {
    std::vector<float> d;
    for (size_t i = 1; i < z.size(); ++i) {
        d.push_back(z[i] - z[i - 1]);
    }
    return d;
}

TEST(InterpolationTest, InterpolatedBodyMovesOnEveryFrameByTheSameStep) {
    std::vector<float> d = Advances(FlyAtSixty(RigidbodyInterpolation::Interpolate).shownZ);
    // The first frames set off from a standstill: the first step comes in the second frame.
    d.erase(d.begin(), d.begin() + 2);
    const auto [smallest, largest] = std::minmax_element(d.begin(), d.end());
    EXPECT_GT(*smallest, 0.0f) << "some frame shows the pose of the frame before";
    EXPECT_LE(*largest, *smallest * 1.05f);
    EXPECT_NEAR(*smallest, kSpeed * kFrame, 0.01f);
}

TEST(InterpolationTest, WithoutInterpolationEverySixthFrameRepeatsThePoseBefore) {
    const std::vector<float> d = Advances(FlyAtSixty(RigidbodyInterpolation::None).shownZ);
    std::vector<size_t> repeats;
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] == 0.0f) {
            repeats.push_back(i);
        } else {
            EXPECT_NEAR(d[i], kSpeed * platform::Clock::kFixedStep, 1e-3f) << "frame " << i;
        }
    }
    ASSERT_GE(repeats.size(), 19u);
    for (size_t i = 1; i < repeats.size(); ++i) {
        EXPECT_EQ(repeats[i] - repeats[i - 1], 6u);
    }
}

TEST(InterpolationTest, FixedStepsAndPhysicsPoseAreTheSameWithAndWithout) {
    const Flight on = FlyAtSixty(RigidbodyInterpolation::Interpolate);
    const Flight off = FlyAtSixty(RigidbodyInterpolation::None);
    EXPECT_EQ(on.stepZ, off.stepZ);
    EXPECT_EQ(on.physicsZ, off.physicsZ);
    // Shown at most one step behind the physics.
    for (size_t i = 0; i < on.shownZ.size(); ++i) {
        EXPECT_LE(on.shownZ[i], on.physicsZ[i]);
        EXPECT_GE(on.shownZ[i], on.physicsZ[i] - kSpeed * platform::Clock::kFixedStep - 1e-4f);
    }
}

// A placement set from code between frames is where the body is from the next frame on:
// no frame shows a blend of the old place and the new one.
TEST(InterpolationTest, PositionSetFromCodeSnapsWithoutSmearing) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ship);
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    rb->SetVelocity({0, 0, kSpeed});
    for (int i = 0; i < 10; ++i) {
        s.world.Frame(kFrame);
    }
    const float z = ship->transform().Position().z;
    ship->transform().SetPosition({5, -3, z});
    for (int i = 0; i < 6; ++i) {
        s.world.Frame(kFrame);
        const glm::vec3 p = ship->transform().Position();
        EXPECT_NEAR(p.x, 5.0f, 1e-5f) << "frame " << i;
        EXPECT_NEAR(p.y, -3.0f, 1e-5f) << "frame " << i;
        EXPECT_GE(p.z, z) << "frame " << i;
        EXPECT_NEAR(rb->PhysicsPosition().x, 5.0f, 1e-5f);
    }
    // And a jump back along z (a new run) does not blend through the tunnel either.
    ship->transform().SetPosition({0, 0, 0});
    s.world.Frame(kFrame);
    EXPECT_LE(ship->transform().Position().z, kSpeed * platform::Clock::kFixedStep + 1e-4f);
}

// A jump of more than a sweep made inside a fixed step is a teleport too.
class Jumper : public platform::Component {
public:
    bool jump = false;
    void FixedUpdate() override {
        if (jump) {
            jump = false;
            const glm::vec3 p = transform().Position();
            transform().SetPosition({p.x, -100.0f, p.z});
        }
    }
};

TEST(InterpolationTest, LongJumpInsideAStepIsNotBlended) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ship);
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    auto* jumper = ship->AddComponent<Jumper>();
    for (int i = 0; i < 10; ++i) {
        s.world.Frame(kFrame);
    }
    jumper->jump = true;
    s.world.Frame(platform::Clock::kFixedStep);
    EXPECT_EQ(ship->transform().Position().y, -100.0f);
}

// Rays and overlap queries between frames see the body where the physics has it, not where
// it is shown.
TEST(InterpolationTest, QueriesBetweenStepsSeeThePhysicsPose) {
    PhysicsFixture s;
    GameObject* ship = s.Sphere("Ship", {0, 0, 0}, 0.5f, Body::Dynamic);
    Rigidbody* rb = PhysicsFixture::BodyOf(ship);
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    rb->SetVelocity({0, 0, 250.0f}); // 5 units a step, ten times the radius
    for (int i = 0; i < 4; ++i) {
        s.world.Frame(kFrame);
    }
    const glm::vec3 shown = ship->transform().Position();
    const glm::vec3 physics = rb->PhysicsPosition();
    ASSERT_GT(physics.z - shown.z, 1.5f);
    EXPECT_TRUE(Physics::CheckSphere(physics, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere(shown, 0.1f));
    platform::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, physics.z}, {0, -1, 0}, 100.0f, hit));
    EXPECT_EQ(hit.gameObject, ship);
    // The query leaves the shown pose as it was.
    EXPECT_EQ(ship->transform().Position(), shown);
}

} // namespace
} // namespace physics_test
