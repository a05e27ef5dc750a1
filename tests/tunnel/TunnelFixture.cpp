/*
 * Builds the small worlds that the tunnel tests run in. SetUp creates the seeded environment and
 * an empty world, AddTemplate and AddStandardContent register JSON templates with the loader,
 * BuildWorld adds the controller and the ship, Place adds pieces and Frames advances time.
 * Templates have to be registered before a scene or a piece that names them is built.
 */
#include "TunnelFixture.h"

#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/random/Random.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"

namespace tunnel_testing {

namespace {

// The position supplies the x 1 and y 2 that the population tests expect to survive placing. Two
// of the four children carry a moving part.
std::string Obstacle(const std::string& name, bool neverTurned) {
    return R"({"name": ")" + name + R"(", "tag": ")" + (neverTurned ? "T1O1" : "Untagged") +
           R"(", "position": [1, 2, 0], "children": [
      {"name": "Door", "components": [{"type": "MYObsticleScript"}]},
      {"name": "Bar", "position": [0, 1, 0], "components": [{"type": "MYObsticleScript"}]},
      {"name": "1"},
      {"name": "Obsticle Colliders"}]})";
}

} // namespace

void TunnelFixture::SetUp() {
    environment.emplace(kSeed);
    world = std::make_unique<platform::World>();
}

void TunnelFixture::TearDown() {
    // The world goes first, in the reverse order of SetUp, so the environment outlives the objects
    // that run in it.
    world.reset();
    environment.reset();
}

void TunnelFixture::AddTemplate(const std::string& name, const std::string& json) {
    std::string error;
    // ASSERT_TRUE returns from this helper alone, so after a failure the calling test is marked
    // failed but continues.
    ASSERT_TRUE(loader.AddTemplate(name, json, error)) << error;
}

void TunnelFixture::AddStandardContent(bool obstaclesNeverTurned) {
    AddTemplate("Curtain", R"({"name": "Curtain", "components": [{"type": "MeshRenderer",
        "fields": {"color": "#000000FF", "transparent": true}}]})");
    // These counts must match those in TunnelFields, which refers to the templates by name: theme
    // 2 with index 5 makes "Ob3_5" here and the field "t3ob5" there.
    const int counts[] = {6, 5, 6};
    for (int theme = 0; theme < 3; ++theme) {
        for (int i = 0; i < counts[theme]; ++i) {
            const std::string name = "Ob" + std::to_string(theme + 1) + "_" + std::to_string(i);
            AddTemplate(name, Obstacle(name, obstaclesNeverTurned));
        }
    }
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Mine" + std::to_string(i);
        AddTemplate(name, R"({"name": ")" + name + R"(", "components": [{"type": "MYMine"}]})");
    }
    AddTemplate("Piece", R"({"name": "Piece", "components": [{"type": "MYTunnel", "fields": )" +
                             TunnelFields() + "}]}");
    AddTemplate("RaisedPiece", R"({"name": "RaisedPiece", "tag": "T2TH2", "components": [
        {"type": "MYTunnel", "fields": )" +
                                   TunnelFields() + "}]}");
}

std::string TunnelFixture::TunnelFields() {
    std::string fields = "{";
    const int counts[] = {6, 5, 6};
    for (int theme = 0; theme < 3; ++theme) {
        for (int i = 0; i < counts[theme]; ++i) {
            fields += "\"t" + std::to_string(theme + 1) + "ob" + std::to_string(i) + "\": \"Ob" +
                      std::to_string(theme + 1) + "_" + std::to_string(i) + "\", ";
        }
    }
    // The obstacle entries end in a comma, so the mine entries have to follow to keep the JSON
    // valid.
    fields += R"("mine0": "Mine0", "mine1": "Mine1", "mine2": "Mine2"})";
    return fields;
}

void TunnelFixture::BuildWorld(int32_t mode, const glm::vec3& shipPosition) {
    // Both scripts are disabled, so their own updates do not run, but their fields can still be
    // read and set. Speed 300 is the base for the tests' expected rates, such as 300 / 100 = 3
    // units per second for a part.
    const std::string scene = R"({"objects": [
      {"name": "GamePlay", "components": [{"type": "MYSpawnManager", "enabled": false,
        "fields": {"currGameMode": )" +
                              std::to_string(mode) +
                              R"(, "blackShadePrefabRef": "Curtain"}}]},
      {"name": "Player", "position": [)" +
                              std::to_string(shipPosition.x) + ", " +
                              std::to_string(shipPosition.y) + ", " +
                              std::to_string(shipPosition.z) + R"(], "components": [
        {"type": "Rigidbody"},
        {"type": "MYPlayerScript", "enabled": false, "fields": {"speed": 300,
          "currentController": "KEYBOARD", "spawnManager": "GamePlay"}}]}]})";
    std::string error;
    ASSERT_TRUE(loader.BuildSceneText(*world, scene, "tunnel test scene", error)) << error;
}

platform::GameObject* TunnelFixture::Place(const std::string& templateName, float z) {
    const platform::Template* tmpl = loader.FindTemplate(templateName);
    // ASSERT_NE needs a function that returns void, so a missing template is reported with
    // EXPECT_NE and then answered with null.
    EXPECT_NE(tmpl, nullptr) << templateName;
    if (tmpl == nullptr) {
        return nullptr;
    }
    return world->Instantiate(*tmpl, glm::vec3(0.0f, 0.0f, z), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void TunnelFixture::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        world->Frame(kFrame);
    }
}

platform::GameObject& TunnelFixture::ShipObject() const {
    platform::GameObject* ship = world->FindAny("Player");
    EXPECT_NE(ship, nullptr);
    return *ship;
}

MYPlayerScript& TunnelFixture::Ship() const {
    return *ShipObject().GetComponent<MYPlayerScript>();
}

MYSpawnManager& TunnelFixture::Controller() const {
    return *world->FindAny("GamePlay")->GetComponent<MYSpawnManager>();
}

} // namespace tunnel_testing
