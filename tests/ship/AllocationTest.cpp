// The ship's steps allocate nothing once running: flying with a finger on the joystick (one
// ray per controller camera), flying without one (joystick at rest, input told where it is),
// the speed stage and the follow camera.

#include "ShipFixture.h"

#include "common/AllocationCounter.h"

namespace ship_test {
namespace {

class Allocation : public ShipFixture {
protected:
    void SetUp() override {
        ShipFixture::SetUp();
        ship->Restart();
        ship->SetShip(0);
    }
    // Allocations during `steps` fixed steps, after the same number to warm up.
    long AllocationsOver(int steps) {
        Step(steps);
        const testing_support::AllocationScope allocations;
        Step(steps);
        return allocations.Count();
    }
};

TEST_F(Allocation, CounterSeesAnAllocation) {
    const testing_support::AllocationScope allocations;
    auto* probe = new std::string(64, 'x');
    const long seen = allocations.Count();
    delete probe;
    EXPECT_GE(seen, 1);
}

TEST_F(Allocation, FlyingWithAFingerOnTheJoystick) {
    TouchStickWorld(100, -40);
    EXPECT_EQ(AllocationsOver(50), 0);
    EXPECT_GT(player->transform().Position().x, 1.0f);
}

TEST_F(Allocation, FlyingWithoutAFinger) {
    player->transform().SetPosition({4, 4, 0});
    EXPECT_EQ(AllocationsOver(50), 0);
    EXPECT_GT(player->transform().Position().z, 1.0f);
}

TEST_F(Allocation, HeldStillDuringTheCountdown) {
    countDown->countDown = true;
    EXPECT_EQ(AllocationsOver(50), 0);
}

} // namespace
} // namespace ship_test
