#pragma once
// The real game scene on a headless runtime, for the scene tests: a launch with or without a
// settings file that outlives it, lookups by object name, and controls pressed the way a
// player presses them (a touch down and up over the control's rect on screen, so the layout,
// which control lies on top, is part of what is tested).

#include "app/Runtime.h"
#include "common/Controls.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PanelManager.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "ship/MYPlayerScript.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

constexpr const char* kTestStorePage = "https://store.test/skyreach";
constexpr const char* kTestDeveloperPage = "https://store.test/maker";
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The first countdown after the scene loads lasts 6 s, later ones 3.5 s.
constexpr int kFirstCountdownFrames = 6 * 60 + 10;

const char* const kPanels[] = {"MainMenuPanel", "ModeSelect",     "GameOverPanel", "GamePlayPanel",
                               "UnlockShip",    "MusicMenuPanel", "HelpPanel"};

class GameSceneFixture : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-game-scene-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        runtime_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Starts the game scene on a fresh runtime; `store` keeps the settings in a file of the
    // test's folder so that a second launch reads what the first one wrote.
    // `adjust` changes the options further (a switch of the command line).
    void Launch(bool store = false, int width = kWidth, int height = kHeight,
                const std::function<void(RuntimeOptions&)>& adjust = {}) {
        runtime_.reset();
        RuntimeOptions options = HeadlessGameOptions();
        options.assets = SKYREACH_ASSETS_DIR;
        options.dataFolder = (dir_ / "data").string();
        if (store) {
            options.settings = (dir_ / "settings.db").string();
        }
        options.screenWidth = width;
        options.screenHeight = height;
        // The build's own store pages may be empty; a test that needs none says so.
        options.storePagesGiven = true;
        options.storePage = kTestStorePage;
        options.developerPage = kTestDeveloperPage;
        if (adjust) {
            adjust(options);
        }
        runtime_ = std::make_unique<Runtime>(options);
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        ASSERT_NE(runtime_->Silent(), nullptr);
        runtime_->Silent()->SetRecording(true);
        runtime_->RunFrames(2);
    }

    platform::GameObject& Object(const std::string& name) {
        platform::GameObject* o = runtime_->World().FindAny(name);
        EXPECT_NE(o, nullptr) << name;
        if (o == nullptr) {
            throw std::runtime_error("no object " + name);
        }
        return *o;
    }
    bool Active(const std::string& name) { return Object(name).ActiveInHierarchy(); }
    std::string Label(const std::string& name) {
        auto* t = Object(name).GetComponent<platform::Text>();
        return t != nullptr ? t->text : "<no text>";
    }
    MYSpawnManager& Spawn() { return *Object("GamePlay").GetComponent<MYSpawnManager>(); }
    MyCountDown& Countdown() { return *Object("Player").GetComponent<MyCountDown>(); }
    platform::AudioSource& Sound(const std::string& name) {
        return *Object(name).GetComponent<platform::AudioSource>();
    }
    bool Drawn(const std::string& canvas) {
        auto* c = Object(canvas).GetComponent<platform::Canvas>();
        return c != nullptr && c->Enabled();
    }
    // The panels that are on, in the order of kPanels.
    std::vector<std::string> PanelsShown() {
        std::vector<std::string> shown;
        for (const char* p : kPanels) {
            if (Active(p)) {
                shown.emplace_back(p);
            }
        }
        return shown;
    }

    // Presses a control as a finger does: down and up over the middle of its rect.
    void Tap(const std::string& name) {
        std::string why;
        ASSERT_TRUE(testing_support::TapControl(*runtime_, name, why)) << why;
    }
    bool Heard(const std::string& event) {
        const auto& r = runtime_->Silent()->Recorded();
        return std::find(r.begin(), r.end(), event) != r.end();
    }
    void StartSurvival() {
        Tap("PlayButton");
        Tap("SurvivalButton");
    }

    std::filesystem::path dir_;
    std::unique_ptr<Runtime> runtime_;
};
