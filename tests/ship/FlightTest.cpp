// The ship's fixed step: touch steering through the controller camera, the tunnel bounds, the
// drift back to the axis, the touch rejections, banking at rest, the freezes and the
// keyboard's virtual finger.

#include "ShipFixture.h"

#include <cmath>

namespace ship_test {
namespace {

// Runs the ship's fixed step a known number of times and compares position, velocity and angles
// with values worked out by hand. Input enters as a finger placed in the joystick's world units,
// or as a key that the input layer turns into one; the step converts it to a target, moves the
// ship towards it and holds it inside the tunnel. Joystick side, device size and device offset are
// static settings shared by the scene, so a test sets them before SetJoyStick or the touch that
// depends on them.
class Flight : public ShipFixture {
protected:
    void SetUp() override {
        ShipFixture::SetUp();
        ship->Restart();
        ship->SetJoyStick();
    }
    glm::vec3 ShipAt() const { return player->transform().Position(); }
    // Velocity is cleared too, so that motion left from an earlier case does not add to the next
    // step.
    void PlaceShip(const glm::vec3& p) {
        player->transform().SetPosition(p);
        body->SetVelocity(glm::vec3(0.0f));
    }
};

struct SteerCase {
    const char* name;
    int deviceSize;
    // The offset is limited to 40 across and 25 up or down, then divided by 7, 6 or 5 for device
    // sizes 1, 2 and 3. So (21, 14) on size 1 gives (3, 2), and (60, 40) is cut to (40, 25) first.
    glm::vec2 finger; // from the joystick base, in the joystick's world units
    glm::vec2 target;
};

TEST_F(Flight, ClosesAnEighthOfTheGapToTheJoystickTargetEachStep) {
    const SteerCase cases[] = {
        {"phone", 1, {21, 14}, {3, 2}},
        {"large phone", 2, {30, -12}, {5, -2}},
        {"tablet", 3, {-20, 10}, {-4, 2}},
        {"beyond the reach", 1, {60, 40}, {40.0f / 7, 25.0f / 7}},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.name);
        MYScreenHeightAdjustment::deviceSize = c.deviceSize;
        PlaceShip({0, 0, 0});
        TouchStickWorld(85 + c.finger.x, -50 + c.finger.y);
        Step();
        EXPECT_NEAR(ship->TargetX, c.target.x, 1e-3f);
        EXPECT_NEAR(ship->TargetY, c.target.y, 1e-3f);
        EXPECT_NEAR(ShipAt().x, c.target.x * 0.125f, 1e-3f);
        EXPECT_NEAR(ShipAt().y, c.target.y * 0.125f, 1e-3f);
        Step(19);
        // Each step leaves 7/8 of the gap, so after 1 + 19 steps 0.875^20 = 0.069 remains and the
        // ship has covered 93%: 2.79 of a target of 3.
        const float share = 1.0f - std::pow(0.875f, 20.0f);
        EXPECT_NEAR(ShipAt().x, c.target.x * share, 1e-2f);
        EXPECT_NEAR(ShipAt().y, c.target.y * share, 1e-2f);
        // The release gets a step of its own, so the next case begins with a fresh touch.
        input.Release();
        Step();
    }
}

TEST_F(Flight, KnobFollowsTheFingerWithinItsLimits) {
    // The finger asks for (145, -10), and the knob stops at (125, -20). That is 30 above the base,
    // more than the 25 that counts for steering.
    TouchStickWorld(85 + 60, -50 + 40);
    Step();
    // x within 40 of the base; y between -92 and -20, absolute.
    EXPECT_NEAR(knob->transform().Position().x, 125.0f, 1e-3f);
    EXPECT_NEAR(knob->transform().Position().y, -20.0f, 1e-3f);
    EXPECT_NEAR(knob->transform().Position().z, -411.0f, 1e-3f);
    TouchStickWorld(85 - 10, -50 - 45);
    Step();
    EXPECT_NEAR(knob->transform().Position().x, 75.0f, 1e-2f);
    EXPECT_NEAR(knob->transform().Position().y, -92.0f, 1e-3f);
    // The base does not move.
    EXPECT_EQ(base->transform().Position(), glm::vec3(85, -50, -410));
}

TEST_F(Flight, NeverLeavesTheTunnel) {
    MYScreenHeightAdjustment::deviceSize = 3; // target reaches (+-8, +-5)
    for (float side : {1.0f, -1.0f}) {
        PlaceShip({0, 0, 0});
        TouchStickWorld(85 + 40 * side, -50 + 25 * side);
        // x would pass 6 after 11 steps on its way to 8 and is checked at each one. y closes in on
        // 5 without reaching the bound and needs about 64 steps to come within 0.001.
        for (int i = 0; i < 80; ++i) {
            Step();
            ASSERT_LE(std::abs(ShipAt().x), 6.0f);
        }
        EXPECT_FLOAT_EQ(ShipAt().x, 6.0f * side);
        EXPECT_NEAR(ShipAt().y, 5.0f * side, 1e-3f);
        input.Release();
    }
    // Outside the cross-section, with no finger: drifted, then held at the edge.
    PlaceShip({9, -8, 0});
    Step();
    // One step of drift takes 9 to 8.1 and -8 to -7.2, both still outside, so the bounds decide
    // the result.
    EXPECT_FLOAT_EQ(ShipAt().x, 6.0f);
    EXPECT_FLOAT_EQ(ShipAt().y, -6.0f);
}

TEST_F(Flight, DriftsBackToTheAxisWithoutAFinger) {
    struct Case {
        float from, to;
    };
    // With kDt at 0.02 the factor is 0.9, so 3 becomes 2.7. An offset of exactly 0.5 still drifts,
    // while anything nearer the axis is left alone.
    const Case cases[] = {{3.0f, 3.0f * (1 - 5 * kDt)},
                          {-2.0f, -2.0f * (1 - 5 * kDt)},
                          {0.5f, 0.5f * (1 - 5 * kDt)},
                          {-0.5f, -0.5f * (1 - 5 * kDt)},
                          {0.45f, 0.45f},
                          {-0.3f, -0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        PlaceShip({c.from, c.from, 0});
        Step();
        EXPECT_NEAR(ShipAt().x, c.to, 1e-4f);
        EXPECT_NEAR(ShipAt().y, c.to, 1e-4f);
    }
    PlaceShip({3, 0, 0});
    // The drift stops by itself: 18 steps bring 3 down to about 0.45, and the other 42 change
    // nothing.
    Step(60);
    EXPECT_LT(ShipAt().x, 0.5f);
    EXPECT_GT(ShipAt().x, 0.4f);
}

TEST_F(Flight, JoystickRestsOnTheChosenSide) {
    struct Case {
        bool left;
        int offset;
        // The offset pushes the joystick outwards from 85, and the left side mirrors the sum: 85 +
        // 44 = 129, or -129.
        float x;
    };
    for (const Case& c : {Case{false, 0, 85}, Case{false, 44, 129}, Case{true, 44, -129}}) {
        SCOPED_TRACE(c.x);
        MYSpawnManager::controllerLeft = c.left;
        MYMultiPlatForm::DeviceOffset = c.offset;
        knob->transform().SetPosition({1, 2, -411});
        ship->unitstomoveX = 3;
        ship->SetJoyStick();
        EXPECT_EQ(knob->transform().Position(), glm::vec3(c.x, -50, -411));
        EXPECT_EQ(base->transform().Position(), glm::vec3(c.x, -50, -410));
        EXPECT_EQ(ship->unitstomoveX, 0.0f);
    }
}

TEST_F(Flight, TouchOutsideTheJoysticksSideOrAboveItEndsTheStep) {
    struct Case {
        const char* name;
        bool left;
        glm::vec2 finger; // world point of the joystick's view
        bool steers;
    };
    // The sides are not mirror images: the right one refuses x below the middle, while the left
    // one still accepts 40 and refuses 51. The height limit lies between 29.5 and 31.
    const Case cases[] = {
        {"right side, left of the middle", false, {-1, -50}, false},
        {"right side, just right of the middle", false, {0.5f, -50}, true},
        {"left side, x 40", true, {40, -50}, true},
        {"left side, x 51", true, {51, -50}, false},
        {"above the joystick", false, {100, 31}, false},
        {"just below the top", false, {100, 29.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MYSpawnManager::controllerLeft = c.left;
        ship->SetJoyStick();
        // Outside the bounds and standing: a skipped step leaves both as they are.
        PlaceShip({7, 0, 0});
        TouchStickWorld(c.finger.x, c.finger.y);
        Step();
        // An accepted touch reaches both the bounds, which pull x from 7 to 6 or less, and the
        // forward velocity. A refused one returns before either.
        if (c.steers) {
            EXPECT_LE(ShipAt().x, 6.0f);
            EXPECT_GT(body->velocity().z, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(ShipAt().x, 7.0f);
            EXPECT_EQ(body->velocity().z, 0.0f);
        }
        input.Release();
        Step();
    }
}

TEST_F(Flight, ForwardVelocityIsSpeedTimesTheFixedStep) {
    Step();
    EXPECT_NEAR(body->velocity().z, ship->speed * kDt, 1e-4f);
    const float z = ShipAt().z;
    Step();
    // The fixed step counts twice, once in the velocity and once in the distance moved: speed 3000
    // gives 60 units a second and 1.2 units a step.
    EXPECT_NEAR(ShipAt().z - z, ship->speed * kDt * kDt, 1e-3f);
}

TEST_F(Flight, BankingSettlesAtRest) {
    struct Case {
        float pitch, roll;
    };
    // Odd start rolls reach the level from 1 or 3 degrees off, where a plain 2-degree step
    // would swing across 0 for ever.
    for (const Case& c : {Case{20, 0}, Case{45, 31}, Case{5, 200}, Case{300, 339}, Case{80, 100},
                          Case{20, 359.5f}, Case{20, 3}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " roll " << c.roll);
        player->transform().SetEulerAngles({c.pitch, 180, c.roll});
        // Enough for the longest way round: even 200 degrees of roll at 2 a step takes 100 steps.
        Step(150);
        const glm::vec3 e = player->transform().EulerAngles();
        EXPECT_GE(e.x, 18.0f);
        EXPECT_LE(e.x, 22.0f);
        // Roll reads from 0 to 360, so 359.5 counts as 0.5 off level.
        const float offLevel = std::min(e.z, 360.0f - e.z);
        EXPECT_LT(offLevel, 1.0f) << e.z;
        // Settled: the next steps change nothing.
        Step(2);
        EXPECT_NEAR(player->transform().EulerAngles().z, e.z, 1e-3f);
        EXPECT_NEAR(player->transform().EulerAngles().x, e.x, 1e-3f);
        EXPECT_NEAR(e.y, 180.0f, 1e-3f);
    }
}

TEST_F(Flight, BanksIntoASidewaysMove) {
    PlaceShip({0, 0, 0});
    player->transform().SetEulerAngles({20, 180, 0});
    TouchStickWorld(85 + 35, -50 + 21); // target (5, 3)
    Step();
    const glm::vec3 e = player->transform().EulerAngles();
    // One step turns the ship by 100 x 0.02 = 2 degrees on each axis, giving roll 2 and pitch 22.
    EXPECT_NEAR(e.z, 100 * kDt, 1e-2f);
    EXPECT_NEAR(e.x, 20 + 100 * kDt, 1e-2f);
}

TEST_F(Flight, CountdownHoldsTheShipWhileTheSpeedRamps) {
    countDown->countDown = true;
    // A forward speed of 9 makes the hold visible: z must drop to 0 while the sideways part is
    // kept.
    body->SetVelocity({0.5f, 0.25f, 9});
    const float speed = ship->speed;
    Step(10);
    EXPECT_EQ(body->velocity().z, 0.0f);
    EXPECT_GT(ship->speed, speed);
    EXPECT_NEAR(body->velocity().x, 0.5f, 1e-4f);
}

TEST_F(Flight, GameOverHoldsTheShipBelowTheTunnel) {
    PlaceShip({2, 1, 40});
    manager->gameOver = true;
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_EQ(ShipAt().y, -100.0f);
        // Lifting the ship back each time shows that every step lowers it again, not just the
        // first one.
        player->transform().SetPosition({2, 1, 40});
    }
    EXPECT_NEAR(ShipAt().x, 2.0f, 1e-5f);
}

TEST_F(Flight, KeysSteerThroughTheVirtualFinger) {
    // SetJoyStick told the input layer where the joystick is; the right arrow holds the
    // virtual finger 0.8 of the knob's reach (40 units) right of the base.
    PlaceShip({0, 0, 0});
    input.Key(platform::Key::RightArrow, true);
    Step();
    // 0.8 x 40 = 32 units, divided by 7, is a target of 4.57; an eighth of that is 0.57, hence the
    // 0.5 below.
    EXPECT_NEAR(ship->TargetX, 32.0f / 7.0f, 0.05f);
    EXPECT_NEAR(ship->TargetY, 0.0f, 0.05f);
    EXPECT_GT(ShipAt().x, 0.5f);
    input.Key(platform::Key::RightArrow, false);
    Step();
    EXPECT_NEAR(knob->transform().Position().x, 85.0f, 1e-3f);
}

TEST_F(Flight, ForceModelHalvesSidewaysSpeedWithoutIntent) {
    ship->currentController = MYPlayerScript::SR_Controller::KEYBOARD;
    body->SetVelocity({4, -8, 0});
    Step();
    EXPECT_NEAR(body->velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(body->velocity().y, -4.0f, 1e-3f);
    EXPECT_EQ(ship->currDir, MYPlayerScript::direction::STRAIGHT);
    EXPECT_EQ(ship->currAcc, MYPlayerScript::accleration::NONE);
    // The angles come from the velocity after halving: 2 x 6 = 12, where the original 4 would give
    // 24.
    EXPECT_NEAR(ship->zAngle, 2.0f * 6.0f, 1e-3f);
    EXPECT_NEAR(ship->xAngle, -20.0f, 1e-3f); // max(-4 x 8, -20)
}

} // namespace
} // namespace ship_test
