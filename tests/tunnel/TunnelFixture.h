#pragma once
// A small world for the tunnel components: a controller "GamePlay" and a ship "Player", both
// switched off so that neither runs its own steps (the tests place the ship and set its speed
// and theme by hand), plus templates built from text, in the shared game environment with a
// fixed seed.

#include "common/GameEnvironment.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/settings/memory/MemorySettings.h"
#include "session/MYSpawnManager.h"
#include "ship/MYPlayerScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tunnel_testing {

class TunnelFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr uint64_t kSeed = 20261223;

    void SetUp() override;
    void TearDown() override;

    // Adds a template; a bad text fails the test.
    void AddTemplate(const std::string& name, const std::string& json);
    // The standard content: a curtain "Curtain"; obstacles "Ob1_0".."Ob1_5", "Ob2_0".."Ob2_4",
    // "Ob3_0".."Ob3_5" (each at x 1, y 2 with two parts, a child "1" and a collider group;
    // `neverTurned` ones carry the tag "T1O1"); mines "Mine0".."Mine2"; pieces "Piece" and
    // "RaisedPiece" (tag "T2TH2") filled with those.
    void AddStandardContent(bool obstaclesNeverTurned = false);
    // The fields of a MYTunnel naming the standard obstacles and mines.
    static std::string TunnelFields();

    // Builds the controller (game mode `mode`) and the ship at `shipPosition`, and runs no frame.
    void BuildWorld(int32_t mode, const glm::vec3& shipPosition = glm::vec3(0.0f));
    // A copy of the template at (0, 0, z); it starts in the next frame.
    platform::GameObject* Place(const std::string& templateName, float z);
    void Frames(int n);

    MYPlayerScript& Ship() const;
    platform::GameObject& ShipObject() const;
    MYSpawnManager& Controller() const;

    std::optional<testing_support::GameEnvironment> environment;
    platform::SceneLoader loader{"unused"};
    std::unique_ptr<platform::World> world;
};

} // namespace tunnel_testing
