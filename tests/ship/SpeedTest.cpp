// The speed stage of the fixed step: the ramp bands of both mode families, the cap, the
// slow-down power-up and its recovery, and the distance score with its rounding.

#include "ShipFixture.h"

namespace ship_test {
namespace {

class Speed : public ShipFixture {
protected:
    void SetUp() override {
        ShipFixture::SetUp();
        ship->Restart();
        // Frozen by a pending crash: the speed stage runs, the ship stays where it is put.
        ship->IsCollisionOneTime = false;
    }
    // One step with the ship at distance z.
    void StepAt(float z) {
        player->transform().SetPosition({0, 0, z});
        Step();
    }
    platform::Collider* PowerUp(int layer = 14) {
        platform::GameObject* p = world.CreateObject("PowerUp");
        p->SetLayer(layer);
        auto* c = p->AddComponent<platform::BoxCollider>();
        c->isTrigger = true;
        return c;
    }
};

TEST_F(Speed, IncrementFollowsTheDistanceBandsOfTheMode) {
    struct Case {
        int mode;
        float z;
        float increment;
    };
    const Case cases[] = {
        {0, 0, 120},   {0, 399, 120},   {0, 400, 70},     {0, 999, 70},     {0, 1000, 30},
        {0, 8999, 30}, {0, 9000, 10},   {0, 12999, 10},   {0, 13000, 1},    {1, 399, 120},
        {1, 400, 70},  {1, 13000, 1},   {2, 199, 360},    {2, 200, 210},    {2, 499, 210},
        {2, 500, 90},  {2, 4499, 90},   {2, 4500, 30},    {2, 6499, 30},    {2, 6500, 3},
        {2, 20000, 3}, {0, 399.5f, 70}, {0, 398.5f, 120}, {2, 199.5f, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " z " << c.z);
        manager->currGameMode = c.mode;
        StepAt(c.z);
        EXPECT_EQ(ship->speedIncrement, c.increment);
    }
}

TEST_F(Speed, IncrementOfTheStepBeforeIsTheOneApplied) {
    manager->currGameMode = 2;
    ship->speed = 1000;
    ship->speedIncrement = 100; // as Restart leaves it
    StepAt(10);
    EXPECT_NEAR(ship->speed, 1000 + 100 * kDt, 1e-3f);
    EXPECT_EQ(ship->speedIncrement, 360.0f);
    StepAt(10);
    EXPECT_NEAR(ship->speed, 1000 + 100 * kDt + 360 * kDt, 1e-3f);
}

TEST_F(Speed, CappedAt6000) {
    ship->speed = 5999;
    ship->speedIncrement = 30;
    ship->initialSpeed = 0;
    StepAt(5000);
    EXPECT_FLOAT_EQ(ship->speed, 5999 + 30 * kDt);
    ship->speedIncrement = 100;
    StepAt(5000);
    EXPECT_FLOAT_EQ(ship->speed, 6000.0f);
}

TEST_F(Speed, ScoreIsTheRoundedDistanceByMode) {
    // Halves go to the even neighbour ("banker's rounding"), not away from zero.
    struct Case {
        int mode;
        float z;
        int score;
    };
    const Case cases[] = {
        {2, 24.5f, 4},     // r 24
        {2, 25.5f, 5},     // r 26
        {0, 2.5f, 0},      // r 2
        {2, 12, 2},        //
        {2, 1000, 200},    //
        {0, 1000, 100},    //
        {1, 1000, 100},    //
        {0, 1004.5f, 100}, // r 1004
        {0, 1005.5f, 100}, // r 1006
        {0, 1009.5f, 101}, // r 1010
        {2, 3.5f, 0},      // r 4
        {2, 4.5f, 0},      // r 4
        {2, 5.5f, 1},      // r 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " z " << c.z);
        manager->currGameMode = c.mode;
        StepAt(c.z);
        EXPECT_EQ(MYSpawnManager::currScoreInt, c.score);
    }
    for (auto [z, r] : {std::pair{24.5f, 24},
                        {25.5f, 26},
                        {2.5f, 2},
                        {3.5f, 4},
                        {-2.5f, -2},
                        {-3.5f, -4},
                        {7.49f, 7},
                        {7.51f, 8}}) {
        EXPECT_EQ(MYPlayerScript::RoundedDistance(z), r) << z;
    }
}

TEST_F(Speed, PowerUpAt4200HoldsTheSpeedAt1500ForSixSeconds) {
    ship->speed = 4200;
    ship->speedIncrement = 0;
    ship->OnTriggerEnter(*PowerUp());
    EXPECT_TRUE(ship->slowDown);
    EXPECT_EQ(ship->initialSpeed, 4200.0f);
    player->transform().SetPosition({0, 0, 5000}); // increment 30 from here on
    Step();
    EXPECT_FLOAT_EQ(ship->speed, 1500.0f);
    int held = 1;
    while (ship->slowDown && held < 400) {
        Step();
        ++held;
        ASSERT_FLOAT_EQ(ship->speed, 1500.0f);
    }
    // Six seconds of 0.02 s steps, give or take one step of single-precision timer.
    EXPECT_NEAR(held, 300, 1);
    EXPECT_EQ(ship->slowDownTimer, 6.0f);
    // Back up by 4200 / 70 = 60 a step on top of the ramp, until no longer below 4200.
    const float before = ship->speed;
    Step();
    EXPECT_NEAR(ship->speed, before + 30 * kDt + 60, 1e-3f);
    int climbing = 1;
    while (ship->speed < 4200 && climbing < 100) {
        Step();
        ++climbing;
    }
    EXPECT_LE(climbing, 70);
    EXPECT_GE(ship->speed, 4200.0f);
    const float top = ship->speed;
    Step();
    EXPECT_NEAR(ship->speed, top + 30 * kDt, 1e-3f);
}

TEST_F(Speed, PowerUpAtLowSpeedRaisesItTo1500AndNeverLowersItAfter) {
    ship->speed = 900;
    ship->speedIncrement = 0;
    ship->OnTriggerEnter(*PowerUp());
    player->transform().SetPosition({0, 0, 5000});
    Step();
    EXPECT_FLOAT_EQ(ship->speed, 1500.0f);
    Step(300);
    EXPECT_FALSE(ship->slowDown);
    EXPECT_EQ(ship->initialSpeed, 900.0f);
    const float after = ship->speed;
    EXPECT_GE(after, 1500.0f);
    Step();
    EXPECT_NEAR(ship->speed, after + 30 * kDt, 1e-3f);
}

TEST_F(Speed, SecondPowerUpRestartsTheSixSecondsAndKeepsTheFirstSpeed) {
    ship->speed = 3000;
    ship->OnTriggerEnter(*PowerUp());
    Step(100);
    EXPECT_FLOAT_EQ(ship->speed, 1500.0f);
    ship->OnTriggerEnter(*PowerUp());
    EXPECT_EQ(ship->initialSpeed, 3000.0f);
    EXPECT_EQ(ship->slowDownTimer, 6.0f);
    Step(250);
    EXPECT_TRUE(ship->slowDown); // 350 steps since the first pickup
}

TEST_F(Speed, PowerUpDucksTheMusicOnlyWithSoundEffectsOn) {
    platform::AudioSource* music = Sound("Game");
    for (bool sfx : {true, false}) {
        SCOPED_TRACE(sfx);
        MYSpawnManager::sfx = sfx;
        audio.ClearRecorded();
        ship->slowDown = false;
        platform::Collider* pickup = PowerUp();
        platform::Ref<platform::GameObject> pickupObject = &pickup->gameObject();
        ship->OnTriggerEnter(*pickup);
        EXPECT_TRUE(ship->slowDown);
        EXPECT_FLOAT_EQ(music->volume, sfx ? 0.5f : 1.0f);
        EXPECT_EQ(Recorded("play power"), sfx ? 1 : 0);
        EXPECT_EQ(ship->IsInvoking("GameVolumeNormal"), sfx);
        Frames(1);
        EXPECT_EQ(pickupObject, nullptr);
        Frames(45); // 0.75 s
        EXPECT_FLOAT_EQ(music->volume, 1.0f);
    }
}

// "Back up" is the music's own volume, not full volume; a second power-up while the music
// is still lowered must not make the lowered volume the one to go back to.
TEST_F(Speed, PowerUpPutsTheMusicBackToItsOwnVolume) {
    MYSpawnManager::sfx = true;
    platform::AudioSource* music = Sound("Game");
    music->SetVolume(0.6f);
    ship->OnTriggerEnter(*PowerUp());
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    Frames(45);
    EXPECT_FLOAT_EQ(music->volume, 0.6f);

    ship->OnTriggerEnter(*PowerUp());
    Frames(20);
    ship->OnTriggerEnter(*PowerUp());
    Frames(60);
    EXPECT_FLOAT_EQ(music->volume, 0.6f);
}

TEST_F(Speed, OnlyLayer14CountsAsAPowerUp) {
    platform::Collider* other = PowerUp(13);
    ship->OnTriggerEnter(*other);
    EXPECT_FALSE(ship->slowDown);
    Frames(1);
    EXPECT_FALSE(other->IsDestroyed());
}

TEST_F(Speed, FlyingThroughAPowerUpTriggerSlowsTheShip) {
    ship->IsCollisionOneTime = true;
    ship->speed = 3000; // 60 units a second
    platform::Collider* trigger = PowerUp();
    trigger->transform().SetPosition({0, 0, 3});
    platform::Ref<platform::GameObject> pickup = &trigger->gameObject();
    Step(5);
    EXPECT_TRUE(ship->slowDown);
    // The speed of the step in which the ship reached it.
    EXPECT_GT(ship->initialSpeed, 3000.0f);
    EXPECT_LT(ship->initialSpeed, 3015.0f);
    Frames(1);
    EXPECT_EQ(pickup, nullptr);
}

TEST_F(Speed, RestartPutsTheStartValuesBack) {
    ship->speed = 4000;
    ship->speedIncrement = 3;
    ship->slowDown = true;
    ship->slowDownTimer = 2;
    ship->initialSpeed = 5000;
    ship->Restart();
    EXPECT_EQ(ship->speed, 300.0f);
    EXPECT_EQ(ship->speedIncrement, 100.0f);
    EXPECT_FALSE(ship->slowDown);
    EXPECT_EQ(ship->slowDownTimer, 6.0f);
    EXPECT_EQ(ship->initialSpeed, 300.0f);
}

} // namespace
} // namespace ship_test
