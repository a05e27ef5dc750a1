// Whole runs with the session controller and the countdown switched on: the run start
// dresses and arms the ship, the countdown holds it, it flies and scores, a crash opens the
// offer, the offer runs out into the game-over screen, and the next run starts clean.

#include "ShipFixture.h"

namespace ship_test {
namespace {

std::string Enabled(std::string json, const std::string& type) {
    const std::string off = R"("type": ")" + type + R"(", "enabled": false)";
    const std::string on = R"("type": ")" + type + R"(")";
    json.replace(json.find(off), off.size(), on);
    return json;
}

class Run : public ShipFixture {
protected:
    std::string SceneJson() const override {
        return Enabled(Enabled(kShipScene, "MYSpawnManager"), "MyCountDown");
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    int ModelsOnTheShip() const {
        int models = 0;
        for (platform::Transform* child : player->transform().Children()) {
            models += child->gameObject().Name().rfind("Ship", 0) == 0 ? 1 : 0;
        }
        return models;
    }
};

TEST_F(Run, FromRunStartToGameOverAndAgain) {
    Frames(1);
    ASSERT_FALSE(player->ActiveSelf()); // the controller switched the ship off
    store.SetInt("currentlySelectedIndex", 3);
    manager->ProMode();
    ASSERT_TRUE(player->ActiveSelf());
    EXPECT_EQ(ship->speed, 300.0f);
    EXPECT_TRUE(countDown->countDown);
    ASSERT_NE(ship->currentShipModel, nullptr);
    EXPECT_EQ(ship->currentShipModel->Name(), "Ship3");

    // The first countdown holds the ship for 6 seconds while the speed ramps.
    Seconds(5.5f);
    EXPECT_TRUE(countDown->countDown);
    EXPECT_NEAR(player->transform().Position().z, 0.0f, 1e-4f);
    EXPECT_GT(ship->speed, 300.0f);
    Seconds(0.6f);
    EXPECT_FALSE(countDown->countDown);

    Seconds(3.0f);
    const float z = player->transform().Position().z;
    EXPECT_GT(z, 5.0f);
    EXPECT_NEAR(MYSpawnManager::currScoreInt, z / 5.0f, 1.0f);

    Hit(Obstacle("T3O5", z + 2.0f));
    EXPECT_TRUE(Offer()->ActiveSelf());
    Seconds(10.3f);
    EXPECT_TRUE(manager->gameOver);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    EXPECT_TRUE(world.FindAny("GameOver")->ActiveSelf());
    EXPECT_FALSE(Offer()->ActiveSelf());
    EXPECT_EQ(ship->currentShipModel, nullptr);
    EXPECT_EQ(ModelsOnTheShip(), 0);
    EXPECT_EQ(player->transform().Position().y, -100.0f);

    // Replay: a clean run with its continue, a later countdown of 3.5 seconds.
    manager->Restart();
    EXPECT_FALSE(manager->gameOver);
    EXPECT_TRUE(ship->IsRewarded);
    EXPECT_TRUE(ship->IsCollisionOneTime);
    EXPECT_EQ(ModelsOnTheShip(), 1);
    EXPECT_EQ(player->transform().Position(), glm::vec3(0.0f));
    Seconds(3.4f);
    EXPECT_TRUE(countDown->countDown);
    Seconds(0.2f);
    EXPECT_FALSE(countDown->countDown);
}

TEST_F(Run, RunLeftThroughThePauseMenuDuringTheOfferStartsClean) {
    Frames(1);
    manager->SurvivalMode();
    Seconds(7.0f);
    Hit(Obstacle("Wall", player->transform().Position().z + 2.0f));
    Seconds(1.0f);
    manager->Pause();
    manager->StopGame();
    manager->MainMenu_Click();
    manager->SurvivalMode();
    EXPECT_FALSE(Offer()->ActiveSelf());
    EXPECT_TRUE(ship->IsCollisionOneTime);
    EXPECT_TRUE(ship->IsRewarded);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(sphere->Enabled());
    EXPECT_EQ(ModelsOnTheShip(), 1);
    Seconds(4.0f); // the later countdown is 3.5 s
    const float z = player->transform().Position().z;
    Seconds(1.0f);
    EXPECT_GT(player->transform().Position().z, z);
    Seconds(10.0f);
    EXPECT_FALSE(manager->gameOver);
}

} // namespace
} // namespace ship_test
