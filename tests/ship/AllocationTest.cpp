// The ship's steps allocate nothing once running: flying with a finger on the joystick (one
// ray per controller camera), flying without one (joystick at rest, input told where it is),
// the speed stage and the follow camera.

#include "ShipFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
        gAllocations = 0;
        gCounting = true;
        Step(steps);
        gCounting = false;
        return gAllocations.load();
    }
};

TEST_F(Allocation, CounterSeesAnAllocation) {
    gAllocations = 0;
    gCounting = true;
    auto* probe = new std::string(64, 'x');
    gCounting = false;
    delete probe;
    EXPECT_GE(gAllocations.load(), 1);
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
