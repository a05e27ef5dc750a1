#pragma once
// A small scene for the game-services and sharing components: "GamePlayGlobal" carrying
// QHighScore and GamePlayGlobal, "GamePlay" with a bare session controller (for the mode), and
// "Facebookmanager" with the share prompts, the ship share button and two lock markers. The
// recording game-services client, the scripted share sheet and dialog, a null renderer and
// temporary data and cache folders are installed for the fixture's lifetime; the scene can be
// rebuilt on the same store, as a relaunch.

#include "common/GameEnvironment.h"
#include "platform/gameservices/fake/RecordingGameServices.h"
#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/null/NullRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/share/fake/ScriptedShare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace social_testing {

class SocialFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;
    void Build();
    void Frames(int n);
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    platform::GameObject& Object(const std::string& name) const;
    template <class T> T& Get(const std::string& object) const {
        return *Object(object).GetComponent<T>();
    }

    testing_support::GameEnvironment env{5};
    platform::RecordingGameServices services;
    platform::ScriptedShareSheet sheet;
    platform::ScriptedDialog dialog;
    platform::NullRenderer renderer;
    std::unique_ptr<platform::RenderSystem> render;
    platform::InputSystem inputSystem{env.input};
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    std::unique_ptr<platform::World> world;
    std::filesystem::path dir;
    platform::LogCapture log;
};

} // namespace social_testing
