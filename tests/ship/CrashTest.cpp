// Crashes: which contacts count, the part to remove on a continue, the offer's timer, the
// resume after a rewarded video, a second crash, the game-over sequence and a run start
// after a run that was left during the offer.

#include "ShipFixture.h"

namespace ship_test {
namespace {

class Crash : public ShipFixture {
protected:
    void SetUp() override {
        ShipFixture::SetUp();
        ship->Restart();
        ship->SetShip(0);
        Step();
    }
    float Fill() const { return ship->roundImage->FillAmount(); }
    bool Offered() const { return Offer()->ActiveSelf(); }
    // Frames of 1/60 s until the run is over; the game time that took.
    double RunUntilGameOver(double limit) {
        const double start = platform::Time::time();
        while (!manager->gameOver && platform::Time::time() - start < limit) {
            Frames(1);
        }
        return platform::Time::time() - start;
    }
};

TEST_F(Crash, OnlyAnArmedDeadlyContactDuringTheRunCounts) {
    struct Case {
        const char* name;
        const char* tag;
        int layer;
        bool gameOver;
        bool armed;
        bool counts;
    };
    const Case cases[] = {
        {"deadly", "MyFinish", 15, false, true, true},
        {"other tag", "Untagged", 15, false, true, false},
        {"other layer", "MyFinish", 14, false, true, false},
        {"run over", "MyFinish", 15, true, true, false},
        {"crash pending", "MyFinish", 15, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ship->Restart();
        manager->gameOver = c.gameOver;
        ship->IsCollisionOneTime = c.armed;
        Hit(Obstacle("Wall", 20, c.tag, c.layer));
        EXPECT_EQ(Offered(), c.counts);
        EXPECT_EQ(ship->IsRewarded, !c.counts);
        EXPECT_EQ(sphere->Enabled(), !c.counts);
        EXPECT_EQ(ship->lastRoutine.Valid(), c.counts);
        EXPECT_EQ(ship->IsCollisionOneTime, c.armed && !c.counts);
        EXPECT_EQ(manager->gameOver, c.gameOver);
    }
}

TEST_F(Crash, ContinueRemovesThePartsObstacleByName) {
    enum Level { Itself, Parent, Grandparent };
    struct Case {
        const char* name;
        Level level;
    };
    const Case cases[] = {
        {"T1O0", Parent},      {"T1O3", Parent},      {"T2O0", Parent},      {"T3O2", Parent},
        {"T3O4", Parent},      {"T3O5", Parent},      {"T1O1", Grandparent}, {"T1O2", Grandparent},
        {"T1O4", Grandparent}, {"T1O5", Grandparent}, {"T2O1", Grandparent}, {"T2O2", Grandparent},
        {"T2O3", Grandparent}, {"T2O4", Grandparent}, {"T3O0", Grandparent}, {"T3O1", Grandparent},
        {"T3O3", Grandparent}, {"T3O6", Grandparent}, {"T3O7", Grandparent}, {"Mine", Itself},
        {"t2o3", Itself},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ship->Restart();
        platform::GameObject* part = Obstacle(c.name, 30);
        platform::GameObject* expected = part;
        for (int i = 0; i < c.level; ++i) {
            expected = &expected->transform().Parent()->gameObject();
        }
        Hit(part);
        EXPECT_EQ(ship->destroyableObsticle.Get(), expected);
    }
}

TEST_F(Crash, ContinueDestroysTheObstacleAtOnceAndResumesAfterFourSeconds) {
    platform::GameObject* part = Obstacle("T2O3", 30);
    platform::Ref<platform::GameObject> root = &part->transform().Root().gameObject();
    player->transform().SetPosition({1, 2, 25});
    Hit(part);
    Frames(30);
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_EQ(body->velocity(), glm::vec3(0.0f));

    ship->speed = 2500;
    ship->OnVideoAdsClick();
    EXPECT_EQ(root, nullptr);
    EXPECT_FALSE(Offered());
    EXPECT_FALSE(ship->lastRoutine.Valid());
    EXPECT_TRUE(TimerParent()->ActiveSelf());
    EXPECT_EQ(ship->timerText->text, "4");
    const char* digits[] = {"3", "2", "1"};
    for (const char* digit : digits) {
        Frames(60);
        EXPECT_EQ(ship->timerText->text, digit);
        EXPECT_FALSE(ship->IsCollisionOneTime);
    }
    Frames(61);
    EXPECT_EQ(ship->timerText->text, "0");
    EXPECT_FALSE(TimerParent()->ActiveSelf());
    EXPECT_TRUE(ship->IsCollisionOneTime);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(sphere->Enabled());
    EXPECT_FALSE(ship->IsRewarded);
    // Flies on from where it stopped, at 300 plus the ramp.
    const float z = player->transform().Position().z;
    Step();
    EXPECT_NEAR(ship->speed, 300.0f, 5.0f);
    EXPECT_GT(body->velocity().z, 5.0f);
    EXPECT_GT(player->transform().Position().z, z);
    EXPECT_FALSE(manager->gameOver);

    // The continue is spent: the next crash ends the run with no offer.
    Hit(Obstacle("T1O0", 40));
    EXPECT_TRUE(manager->gameOver);
    EXPECT_FALSE(Offered());
    EXPECT_FALSE(ship->lastRoutine.Valid());
    EXPECT_TRUE(ship->IsRewarded);
}

TEST_F(Crash, ContinueAfterTheObstacleWentStillCountsDown) {
    platform::GameObject* part = Obstacle("T3O5", 30);
    Hit(part);
    platform::DestroyImmediate(&part->transform().Root().gameObject());
    ship->OnVideoAdsClick();
    EXPECT_EQ(ship->timerText->text, "4");
    Frames(250);
    EXPECT_TRUE(ship->IsCollisionOneTime);
}

TEST_F(Crash, OfferRunsOutAfterAboutTenSecondsOfGameTime) {
    Hit(Obstacle("Wall", 20));
    EXPECT_EQ(Fill(), 1.0f);
    Frames(60 * 5 + 6); // 5.1 s: 0.1 s, then 100 ticks
    EXPECT_NEAR(Fill(), 0.5f, 0.006f);
    EXPECT_FALSE(manager->gameOver);
    const double took = 5.1 + RunUntilGameOver(20.0);
    // 0.1 s and 200 ticks of 0.05 s, give or take a tick and a frame.
    EXPECT_GT(took, 10.0);
    EXPECT_LT(took, 10.2);
    EXPECT_TRUE(manager->gameOver);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_FALSE(Offered());
    EXPECT_EQ(Recorded("play crash"), 1);
}

TEST_F(Crash, BarStandsStillWhileTheVideoIsUpAndADeclinedVideoEndsTheRunOnce) {
    Hit(Obstacle("Wall", 20));
    Frames(60);
    const float fill = Fill();
    platform::Time::setTimeScale(0.0f); // the ads controller's freeze
    Frames(120);
    EXPECT_EQ(Fill(), fill);
    ship->OnGameOver(); // closed without reward
    platform::Time::setTimeScale(1.0f);
    EXPECT_TRUE(manager->gameOver);
    EXPECT_FALSE(Offered());
    // The offer routine was stopped with the run: no second game over later.
    Frames(60 * 12);
    EXPECT_EQ(Recorded("play crash"), 1);
    EXPECT_EQ(Fill(), fill);
}

TEST_F(Crash, GameOverRunsTheWholeSequence) {
    player->transform().SetPosition({2, 3, 50});
    ship->speed = 1500;
    platform::Ref<platform::GameObject> model = ship->currentShipModel;
    ASSERT_NE(model, nullptr);
    Sound("Game")->Play();
    Hit(Obstacle("Wall", 60));
    audio.ClearRecorded();
    ship->OnGameOver();

    EXPECT_TRUE(ship->IsRewarded);
    EXPECT_TRUE(ship->IsCollisionOneTime);
    EXPECT_TRUE(sphere->Enabled());
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_FALSE(Offered());
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    EXPECT_TRUE(follow->goBackBit);
    EXPECT_FLOAT_EQ(follow->goBackSpeed, 10.0f);
    EXPECT_EQ(knob->transform().Position(), glm::vec3(85, -50, -411));
    EXPECT_TRUE(world.FindAny("GameOver")->ActiveSelf());
    EXPECT_FALSE(world.FindAny("GamePlayPanel")->ActiveSelf());
    EXPECT_TRUE(manager->gameOver);
    // The effect stands 1 before the obstacle's origin, at the ship's x and y as they were
    // before the freeze lowers the ship.
    platform::GameObject* burst = world.Find("CrashBurst");
    ASSERT_NE(burst, nullptr);
    const glm::vec3 at = burst->transform().Position();
    EXPECT_NEAR(at.x, 2.0f, 1e-4f);
    EXPECT_NEAR(at.y, 3.0f, 1e-4f);
    EXPECT_NEAR(at.z, 59.0f, 1e-4f);
    const glm::quat turn = burst->transform().Rotation();
    EXPECT_NEAR(std::abs(glm::dot(turn, player->transform().Rotation())), 1.0f, 1e-5f);
    const std::vector<std::string> sounds{"play crash", "stop game"};
    EXPECT_EQ(audio.Recorded(), sounds);

    Step();
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(player->transform().Position().y, -100.0f);
    Frames(113);
    EXPECT_EQ(Recorded("play menu"), 0);
    Frames(10);
    EXPECT_EQ(Recorded("play menu"), 1);
    // The effect removes itself after its destroyTime (1 s in this scene).
    EXPECT_EQ(world.Find("CrashBurst"), nullptr);
}

TEST_F(Crash, GameOverSoundsFollowTheSwitches) {
    MYSpawnManager::sfx = false;
    MYSpawnManager::music = false;
    Hit(Obstacle("Wall", 60));
    ship->OnGameOver();
    Frames(150);
    EXPECT_EQ(Recorded("play crash"), 0);
    EXPECT_EQ(Recorded("play menu"), 0);
    EXPECT_TRUE(manager->gameOver);
}

// The menu music is due 2 s after a game over; a run started before then cancels it, so the
// two tunes never play together through the next run.
TEST_F(Crash, ARunStartedBeforeTheMenuMusicIsDueCancelsIt) {
    MYSpawnManager::music = true;
    Hit(Obstacle("Wall", 60));
    ship->OnGameOver();
    Frames(60);
    audio.ClearRecorded();
    // The session's run start: ship Restart, then SetShip.
    ship->Restart();
    ship->SetShip(0);
    Frames(180);
    EXPECT_EQ(Recorded("play menu"), 0);
    EXPECT_FALSE(ship->IsInvoking("PlayMenuMusic"));
}

TEST_F(Crash, FlyingIntoADeadlyWallOpensTheOffer) {
    platform::GameObject* wall = world.CreateObject("T1O3");
    wall->SetTag("MyFinish");
    wall->SetLayer(15);
    wall->transform().SetPosition({0, 0, 4});
    wall->AddComponent<platform::BoxCollider>()->size = {20, 20, 1};
    ship->speed = 3000; // 60 units a second
    Step(10);
    EXPECT_TRUE(Offered());
    EXPECT_FALSE(ship->IsCollisionOneTime);
    EXPECT_EQ(ship->_collision.gameObject, wall);
    EXPECT_EQ(ship->destroyableObsticle.Get(), wall); // no parent to remove
    EXPECT_LT(player->transform().Position().z, 4.0f);
    // Held still from the next step.
    const float z = player->transform().Position().z;
    Step(5);
    EXPECT_NEAR(player->transform().Position().z, z, 1e-3f);
}

TEST_F(Crash, RunStartClearsARunLeftDuringTheOffer) {
    Hit(Obstacle("Wall", 20));
    Frames(30);
    ASSERT_TRUE(body->IsKinematic());
    platform::Ref<platform::GameObject> oldModel = ship->currentShipModel;
    // The session's run start: ship Restart, then SetShip.
    ship->Restart();
    ship->SetShip(2);
    EXPECT_EQ(oldModel, nullptr);
    EXPECT_TRUE(ship->IsCollisionOneTime);
    EXPECT_TRUE(ship->IsRewarded);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(sphere->Enabled());
    EXPECT_FALSE(Offered());
    int models = 0;
    for (platform::Transform* child : player->transform().Children()) {
        models += child->gameObject().Name().rfind("Ship", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(models, 1);
    // The stopped offer never ends the new run.
    Frames(60 * 11);
    EXPECT_FALSE(manager->gameOver);
}

} // namespace
} // namespace ship_test
