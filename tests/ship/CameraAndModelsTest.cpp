// The follow camera and its pull-back, the two effect components, and the ship models.

#include "ShipFixture.h"

#include "ship/MYDeathBhindPlayer.h"
#include "ship/MYDestroyParlicle.h"

namespace ship_test {
namespace {

// Drives the ship by hand and checks what the rest of the scene does in answer: where the camera
// goes, when an effect or a passed object is destroyed, and which model hangs under the ship. A
// test sets a position or a speed, lets frames run, then reads transforms back; the model tests
// call SetShip directly and need no frames. Objects expected to disappear are watched through
// platform::Ref, which compares equal to nullptr once its target is destroyed, where a raw pointer
// would dangle.
class CameraAndModels : public ShipFixture {
protected:
    // The flag has to be cleared after Restart, because Restart arms it again and the ship would
    // then fly on during the frames.
    void SetUp() override {
        ShipFixture::SetUp();
        ship->Restart();
        // Held still, so that only the tests move the ship.
        ship->IsCollisionOneTime = false;
    }
    glm::vec3 CameraAt() const { return follow->transform().Position(); }
};

TEST_F(CameraAndModels, FollowsSevenUnitsBehindWithPartOfTheOffset) {
    const glm::quat turn = follow->transform().Rotation();
    player->transform().SetPosition({3, -3, 100});
    Frames(1);
    // Sideways the camera takes the ship's offset divided by 1.4, so 3 gives about 2.14. The same
    // division would put y at -2.14, yet -2 is expected.
    EXPECT_NEAR(CameraAt().x, 3.0f / 1.4f, 1e-5f);
    EXPECT_NEAR(CameraAt().y, -2.0f, 1e-5f);
    EXPECT_NEAR(CameraAt().z, 93.0f, 1e-5f);
    EXPECT_EQ(follow->transform().Rotation(), turn);
}

TEST_F(CameraAndModels, PullsBackAboutSevenUnitsAfterAGameOverAtSpeed1500) {
    player->transform().SetPosition({0, 0, 200});
    Frames(1);
    ship->speed = 1500;
    ship->OnGameOver();
    EXPECT_FLOAT_EQ(follow->goBackSpeed, 10.0f);
    const float start = CameraAt().z;
    Frames(20);
    // 20 frames of 1/60 s at 10 units a second make 3.33 units, still short of the 7 where the
    // pull-back ends.
    EXPECT_NEAR(CameraAt().z, start - 10.0f * 20 / 60.0f, 1e-3f);
    Frames(40);
    EXPECT_FALSE(follow->goBackBit);
    EXPECT_EQ(follow->goBackTimer, 0.0f);
    const float moved = start - CameraAt().z;
    // The distance is checked once a frame, so the camera may overshoot by one frame's travel, 10
    // / 60 = 0.17. Running on for the full 60 frames would have given 10.
    EXPECT_GE(moved, 7.0f - 1e-3f);
    EXPECT_LE(moved, 7.0f + 10.0f / 60.0f + 1e-3f);
    // Still until the next run, wherever the wreck is.
    const glm::vec3 still = CameraAt();
    Frames(30);
    EXPECT_EQ(CameraAt(), still);
    // The next run clears gameOver: following again.
    manager->gameOver = false;
    player->transform().SetPosition({0, 0, 0});
    Frames(1);
    // Compared with the ship's present z and not with 0: OnGameOver armed the ship again, so it
    // may move within this frame.
    EXPECT_NEAR(CameraAt().z, player->transform().Position().z - 7.0f, 1e-5f);
    EXPECT_LT(CameraAt().z, -6.0f);
}

TEST_F(CameraAndModels, PullBackWaitsForTheTimeScale) {
    ship->speed = 3000;
    ship->OnGameOver();
    platform::Time::setTimeScale(0.0f);
    const glm::vec3 start = CameraAt();
    Frames(30);
    EXPECT_EQ(CameraAt(), start);
    EXPECT_TRUE(follow->goBackBit);
    platform::Time::setTimeScale(1.0f);
    Frames(60);
    // Twice the speed doubles both rate and distance: 14 units at 20 a second take 0.7 s, well
    // inside these 60 frames. The tolerance is one frame's travel.
    EXPECT_NEAR(start.z - CameraAt().z, 14.0f, 20.0f / 60.0f + 1e-3f);
}

TEST_F(CameraAndModels, ObjectBehindTheShipIsRemoved) {
    platform::GameObject* marker = world.CreateObject("Marker");
    marker->transform().SetPosition({0, 0, 50});
    marker->AddComponent<MYDeathBhindPlayer>();
    platform::Ref<platform::GameObject> alive = marker;
    // The comparison is strict: a ship level with the marker at 50 leaves it alive, and 50.01
    // removes it.
    for (float z : {10.0f, 49.9f, 50.0f}) {
        player->transform().SetPosition({0, 0, z});
        Frames(1);
        EXPECT_NE(alive, nullptr) << z;
    }
    player->transform().SetPosition({0, 0, 50.01f});
    Frames(1);
    EXPECT_EQ(alive, nullptr);
}

TEST_F(CameraAndModels, EffectRemovesItselfAfterItsTime) {
    platform::GameObject* effect = world.CreateObject("Spark");
    effect->AddComponent<MYDestroyParlicle>()->destroyTime = 0.5f;
    platform::Ref<platform::GameObject> alive = effect;
    // 0.5 s is 30 frames; checking after 28 and after 32 leaves two frames of slack for rounding
    // on either side.
    Frames(28);
    EXPECT_NE(alive, nullptr);
    Frames(4);
    EXPECT_EQ(alive, nullptr);
    EXPECT_EQ(MYDestroyParlicle().destroyTime, 5.0f);
}

TEST_F(CameraAndModels, ShipModelsStartWhereShip0StandsWithTheirTiltAndScale) {
    struct Case {
        int id;
        const char* model;
        float tilt;
        float scale;
    };
    const Case cases[] = {{0, "Ship0", 0, 1},   {1, "Ship1", 270, 5}, {3, "Ship3", 280, 7},
                          {5, "Ship5", 275, 6}, {6, "Ship6", 275, 7}, {7, "Ship7", 280, 5}};
    player->transform().SetPosition({1, 2, 30});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ship->SetShip(c.id);
        platform::GameObject* shown = ship->currentShipModel.Get();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Name(), c.model);
        // The model becomes a child of the ship but keeps its world position, so moving the ship
        // to (1, 2, 30) beforehand must not shift it.
        EXPECT_EQ(shown->transform().Parent(), &player->transform());
        // Ship0's template stands at (0, 0.5, -1) in the world.
        const glm::vec3 at = shown->transform().Position();
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(at.y, 0.5f, 1e-4f);
        EXPECT_NEAR(at.z, -1.0f, 1e-4f);
        const glm::vec3 e = shown->transform().LocalEulerAngles();
        EXPECT_NEAR(e.x, c.tilt, 1e-3f);
        EXPECT_NEAR(e.y, 0.0f, 1e-3f);
        EXPECT_NEAR(e.z, 0.0f, 1e-3f);
        EXPECT_EQ(shown->transform().LocalScale(), glm::vec3(c.scale));
    }
}

TEST_F(CameraAndModels, UnknownShipIdRedressesTheModelHeld) {
    ship->SetShip(3);
    platform::GameObject* held = ship->currentShipModel.Get();
    const size_t children = player->transform().Children().size();
    // Id 8 has no model of its own: Ship3 stays, but its tilt goes from 280 to 270 and its scale
    // from 7 to 5, the values used for Ship1.
    ship->SetShip(8);
    EXPECT_EQ(ship->currentShipModel.Get(), held);
    EXPECT_EQ(player->transform().Children().size(), children);
    EXPECT_NEAR(held->transform().LocalEulerAngles().x, 270.0f, 1e-3f);
    EXPECT_EQ(held->transform().LocalScale(), glm::vec3(5.0f));
    // With nothing held, an unknown id creates nothing.
    platform::DestroyImmediate(held);
    ship->SetShip(-1);
    EXPECT_EQ(ship->currentShipModel, nullptr);
}

TEST_F(CameraAndModels, SceneDataNamesTheEnumerationsByTheirValues) {
    std::string error;
    // Only the three enumerations are given, so the remaining fields show what the constructor
    // left in them.
    ASSERT_TRUE(loader.BuildSceneText(world, R"({"objects": [{"name": "Other", "components": [
        {"type": "MYPlayerScript", "fields": {"currentController": "TILT",
         "currDir": "RIGHT", "currAcc": "DOWN"}}]}]})",
                                      "enum scene", error))
        << error;
    auto* other = world.Find("Other")->GetComponent<MYPlayerScript>();
    EXPECT_EQ(other->currentController, MYPlayerScript::SR_Controller::TILT);
    EXPECT_EQ(other->currDir, MYPlayerScript::direction::RIGHT);
    EXPECT_EQ(other->currAcc, MYPlayerScript::accleration::DOWN);
    // Construction defaults.
    EXPECT_EQ(other->speed, 150.0f);
    EXPECT_EQ(other->verticalSpeed, 500.0f);
    EXPECT_EQ(other->horizontalSpeed, 50.0f);
    EXPECT_EQ(other->xAngle, 20.0f);
    EXPECT_EQ(other->zAngle, 180.0f);
    EXPECT_TRUE(other->IsRewarded);
    EXPECT_TRUE(other->IsCollisionOneTime);
    EXPECT_FALSE(other->spawn);
    EXPECT_EQ(other->currTheme, 0);
    // The component created last is the instance.
    EXPECT_EQ(MYPlayerScript::Instance.Get(), other);
}

} // namespace
} // namespace ship_test
