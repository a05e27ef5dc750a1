// The real game scene, run headless through the runtime: its first-launch state, the stored
// switches across a relaunch, the Mine gate, a run started from the mode cards, pause and
// resume, leaving a run, the game-over screen and the back controls. Controls are pressed the
// way a player presses them: a touch down and up over the control's rect on screen, so the
// layout (which control lies on top) is part of what is tested.

#include "scenes/GameSceneFixture.h"
#include "platform/ui/UiScreen.h"

#include <gtest/gtest.h>

namespace {

using GameSceneTest = GameSceneFixture;

TEST_F(GameSceneTest, FirstLaunchShowsTheMainMenuWithDefaultSwitches) {
    Launch();
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});
    EXPECT_FALSE(Drawn("ShareFBCanvas"));
    EXPECT_FALSE(Drawn("FBShipCanvas"));
    EXPECT_EQ(Label("Musictext"), "ON");
    EXPECT_EQ(Label("Soundtext"), "ON");
    EXPECT_EQ(Label("JoyStick"), "Right");
    EXPECT_TRUE(Sound("MenuMusic").isPlaying());
    EXPECT_FALSE(Active("Player"));
    EXPECT_EQ(MYSpawnManager::currMenuMode, 0);
    EXPECT_EQ(MYMultiPlatForm::DeviceOffset, 44);
    EXPECT_EQ(Spawn().GamePlayGlobal.Get(), &Object("GamePlayGlobal"));
}

// Every control of the scene is wired to something that exists and is tall enough for a thumb.
TEST_F(GameSceneTest, EveryControlIsWiredAndThumbSized) {
    Launch();
    // Lay out every panel once, so every rect is known (the past days first: it covers the
    // mode selection, which the loop then brings back).
    Object("PastDaysPanel").SetActive(true);
    for (const char* p : kPanels) {
        Object(p).SetActive(true);
    }
    Object("PausePanel").SetActive(true);
    Object("QuitConfirm").SetActive(true);
    Object("LeaveConfirm").SetActive(true);
    Object("ContinueOffer").SetActive(true);
    for (const char* dialog : {"videoNotAvailable", "rateUsObject", "marketingCanvas",
                               "updateVersionInfo", "ServicesNotice"}) {
        Object(dialog).SetActive(true);
    }
    Object("ShareFBCanvas").GetComponent<platform::Canvas>()->Show();
    Object("FBShipCanvas").GetComponent<platform::Canvas>()->Show();
    // The desktop partners' overlays and the shop's unlock control, shown only on demand.
    for (const char* overlay : {"GameServicesCanvas", "ShareSheetCanvas", "DialogCanvas"}) {
        Object(overlay).GetComponent<platform::Canvas>()->Show();
    }
    Object("UnlockButton").SetActive(true);
    runtime_->RunFrames(1);
    int controls = 0;
    for (const auto& o : runtime_->World().Objects()) {
        std::vector<platform::Button*> buttons;
        for (const auto& c : o->Components()) {
            if (auto* b = dynamic_cast<platform::Button*>(c.get())) {
                buttons.push_back(b);
            }
        }
        // A desktop-only control (Quit) is switched off on the phone build, never laid out.
        if (buttons.empty() || (o->GetComponent<platform::DesktopOnly>() != nullptr &&
                                !platform::DesktopControlsShown())) {
            continue;
        }
        ++controls;
        for (platform::Button* b : buttons) {
            std::string problem;
            EXPECT_TRUE(b->CheckWiring(problem)) << o->Name() << ": " << problem;
        }
        auto* rect = o->GetComponent<platform::UiRect>();
        ASSERT_NE(rect, nullptr) << o->Name();
        EXPECT_GE(rect->LocalRect().Size().y, 64.0f) << o->Name();
    }
    EXPECT_GT(controls, 25);
}

TEST_F(GameSceneTest, SwitchesPersistAcrossARelaunch) {
    Launch(true);
    Tap("PlayButton");
    Tap("ModeBackButton");
    Tap("SettingsButton");
    EXPECT_TRUE(Active("MusicMenuPanel"));
    Tap("MusicRow Button");
    Tap("SoundRow Button");
    Tap("JoystickRow Button");
    EXPECT_EQ(Label("Musictext"), "OFF");
    EXPECT_EQ(Label("Soundtext"), "OFF");
    EXPECT_EQ(Label("JoyStick"), "Left");
    EXPECT_FALSE(Sound("MenuMusic").isPlaying());
    EXPECT_TRUE(Heard("stop menu_music"));

    Launch(true);
    EXPECT_EQ(Label("Musictext"), "OFF");
    EXPECT_EQ(Label("Soundtext"), "OFF");
    EXPECT_EQ(Label("JoyStick"), "Left");
    EXPECT_FALSE(Sound("MenuMusic").isPlaying());
    EXPECT_FALSE(Heard("play menu_music"));
    EXPECT_TRUE(MYSpawnManager::controllerLeft);

    // With the joystick on the left a run places it there.
    StartSurvival();
    EXPECT_FLOAT_EQ(Object("JoystickBase").transform().Position().x, -(44.0f + 85.0f));
    EXPECT_FLOAT_EQ(Object("JoystickKnob").transform().Position().y, -50.0f);
}

TEST_F(GameSceneTest, MineModeStartsOnlyWhenUnlocked) {
    struct Case {
        bool stored;
        int unlockmine;
        bool starts;
    };
    for (const Case c : {Case{false, 0, false}, Case{true, 1, false}, Case{true, 2, true}}) {
        SCOPED_TRACE("unlockmine " + std::to_string(c.unlockmine));
        Launch();
        if (c.stored) {
            runtime_->Settings().SetInt("unlockmine", c.unlockmine);
        }
        Spawn().currGameMode = 2;
        Tap("PlayButton");
        Tap("MineButton");
        if (c.starts) {
            EXPECT_EQ(Spawn().currGameMode, 1);
            EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
            EXPECT_TRUE(Countdown().countDown);
            EXPECT_FALSE(Drawn("ShareFBCanvas"));
        } else {
            EXPECT_EQ(Spawn().currGameMode, 2);
            EXPECT_TRUE(Drawn("ShareFBCanvas"));
            EXPECT_EQ(PanelsShown(), std::vector<std::string>{"ModeSelect"});
            EXPECT_FALSE(Active("Player"));
            // The prompt lies over the menu: its close control takes the press.
            Tap("BackShareButton");
            EXPECT_FALSE(Drawn("ShareFBCanvas"));
            EXPECT_EQ(PanelsShown(), std::vector<std::string>{"ModeSelect"});
        }
    }
}

TEST_F(GameSceneTest, SurvivalCardStartsARunWithTheCountdown) {
    Launch();
    StartSurvival();
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
    EXPECT_EQ(Spawn().currGameMode, 0);
    EXPECT_TRUE(Active("Player"));
    EXPECT_TRUE(Countdown().countDown);
    EXPECT_TRUE(Heard("play ship_start"));
    EXPECT_FALSE(Sound("MenuMusic").isPlaying());
    EXPECT_FLOAT_EQ(Object("JoystickBase").transform().Position().x, 44.0f + 85.0f);
    EXPECT_EQ(Label("CerrentScorGamePlay"), "0");

    // Ready from 3.7 s, go from 5 s, flight from 6 s.
    runtime_->RunFrames(4 * 60);
    EXPECT_TRUE(Active("ReadyMenu"));
    EXPECT_FALSE(Active("GoMenu"));
    runtime_->RunFrames(75);
    EXPECT_TRUE(Active("GoMenu"));
    EXPECT_FALSE(Active("ReadyMenu"));
    runtime_->RunFrames(kFirstCountdownFrames - 4 * 60 - 75);
    EXPECT_FALSE(Countdown().countDown);
    EXPECT_FALSE(Active("GoMenu"));
    EXPECT_TRUE(Sound("GameMusic").isPlaying());
    const float z = Object("Player").transform().Position().z;
    runtime_->RunFrames(30);
    EXPECT_GT(Object("Player").transform().Position().z, z);
}

TEST_F(GameSceneTest, PauseFreezesTheRunAndResumeContinuesTheMusic) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(kFirstCountdownFrames);
    ASSERT_TRUE(Sound("GameMusic").isPlaying());

    Tap("PauseButton");
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 1);
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_TRUE(Sound("GameMusic").isPaused());
    EXPECT_TRUE(Sound("MenuMusic").isPlaying());
    const float z = Object("Player").transform().Position().z;
    runtime_->RunFrames(30);
    EXPECT_EQ(Object("Player").transform().Position().z, z);

    runtime_->Silent()->ClearRecorded();
    Tap("ResumeButton");
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_TRUE(Heard("resume game_music"));
    EXPECT_TRUE(Sound("GameMusic").isPlaying());
    EXPECT_FALSE(Sound("MenuMusic").isPlaying());
    EXPECT_EQ(MYSpawnManager::currMenuMode, 1);
    runtime_->RunFrames(30);
    EXPECT_GT(Object("Player").transform().Position().z, z);
}

TEST_F(GameSceneTest, MainMenuFromThePauseScreenLeavesTheRun) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(4 * 60); // in the ready window
    Tap("PauseButton");
    Tap("PauseMenuButton");
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});
    EXPECT_FALSE(Active("Player"));
    EXPECT_EQ(MYSpawnManager::currMenuMode, 0);
    EXPECT_TRUE(MyCountDown::help);
    // Nothing of the left run waits in the in-run display for the next one.
    EXPECT_FALSE(Object("PausePanel").ActiveSelf());
    EXPECT_FALSE(Object("ReadyMenu").ActiveSelf());
    EXPECT_EQ(Object("ReadyGo").GetComponent<platform::PanelManager>()->Current(), nullptr);
    EXPECT_TRUE(Sound("MenuMusic").isPlaying());

    // The countdown clock is kept, so the next run's countdown goes on from the ready window.
    StartSurvival();
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_TRUE(Countdown().countDown);
}

TEST_F(GameSceneTest, DecliningTheContinueShowsTheScoresAndReplayStartsAgain) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(kFirstCountdownFrames + 120);
    // The offer as a crash shows it.
    Object("ContinueOffer").SetActive(true);
    // The offer lies over the pause control: a run cannot be left while the offer counts.
    Tap("PauseButton");
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_FALSE(Active("PausePanel"));
    Tap("DeclineButton");
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GameOverPanel"});
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    EXPECT_FALSE(Active("ContinueOffer"));
    EXPECT_EQ(Label("CurrentScore"), std::to_string(MYSpawnManager::currScoreInt));
    EXPECT_EQ(Label("HighScore"), std::to_string(MYSpawnManager::currScoreInt));
    EXPECT_GT(MYSpawnManager::currScoreInt, 0);

    Tap("ReplayButton");
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
    EXPECT_FALSE(Active("ContinueOffer"));
    EXPECT_TRUE(Countdown().countDown);
    // Later countdowns skip the hint phase: 3.5 s.
    runtime_->RunFrames(4 * 60);
    EXPECT_FALSE(Countdown().countDown);
}

TEST_F(GameSceneTest, BackControlsCloseTheirPanels) {
    struct Case {
        const char* open;
        const char* panel;
        const char* back;
    };
    Launch();
    for (const Case c : {Case{"ShopButton", "UnlockShip", "ShopBackButton"},
                         Case{"SettingsButton", "MusicMenuPanel", "SettingsBackButton"},
                         Case{"HelpButton", "HelpPanel", "HelpBackButton"}}) {
        SCOPED_TRACE(c.panel);
        runtime_->Silent()->ClearRecorded();
        Tap(c.open);
        EXPECT_TRUE(Active(c.panel));
        Tap(c.back);
        EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});
        EXPECT_TRUE(Heard("play click"));
    }
    Tap("ShopButton");
    Tap("FBShipButton");
    EXPECT_TRUE(Drawn("FBShipCanvas"));
    Tap("FBBackButton");
    EXPECT_FALSE(Drawn("FBShipCanvas"));
}

// The crash effect the ship's game over creates: a flash that is gone at once, debris that
// flies apart, and nothing left of it after its lifetime.
TEST_F(GameSceneTest, CrashEffectBurstsAndClearsItself) {
    Launch();
    const platform::Template* effect = runtime_->Loader().FindTemplate("CrashEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Object("Player").GetComponent<MYPlayerScript>()->crashParticle.tmpl, effect);
    platform::GameObject* burst = runtime_->World().Instantiate(
        *effect, glm::vec3(0.0f, 0.0f, 40.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_NE(burst, nullptr);
    const int debris = runtime_->World().CountActive("Debris");
    EXPECT_GT(debris, 8);
    runtime_->RunFrames(30);
    EXPECT_EQ(runtime_->World().CountActive("Flash"), 0);
    EXPECT_EQ(runtime_->World().CountActive("Debris"), debris);
    float spread = 0.0f;
    for (const auto& o : runtime_->World().Objects()) {
        if (o->Name() == "Debris" && o->ActiveInHierarchy()) {
            spread = std::max(
                spread, glm::length(o->transform().Position() - glm::vec3(0.0f, 0.0f, 40.0f)));
        }
    }
    EXPECT_GT(spread, 2.0f);
    runtime_->RunFrames(90);
    EXPECT_EQ(runtime_->World().CountActive("CrashEffect"), 0);
    EXPECT_EQ(runtime_->World().CountActive("Debris"), 0);
}

} // namespace

// Pieces, obstacles and the ship share meshes and materials, so a flying frame is a few
// dozen instanced draws, well inside a phone's budget.
TEST_F(GameSceneTest, AFlyingFrameDrawsTheTunnelInAFewDozenCalls) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(kFirstCountdownFrames + 30);
    const platform::FrameStats stats = runtime_->GetRenderer().LastFrameStats();
    EXPECT_EQ(stats.cameras, 2);
    EXPECT_GT(stats.opaqueItems, 50) << "three pieces with their obstacles are in view";
    EXPECT_GT(stats.transparentItems, 0) << "the curtain ahead";
    EXPECT_GT(stats.drawCalls, 0);
    EXPECT_LE(stats.drawCalls, 60);
    EXPECT_EQ(stats.skipped, 0);
}

// The interface is batched by shader and texture as far as its order allows: the main menu
// (boxes, outlines, a line, labels with shadows) and the in-run display are a handful of
// draws, not one per element.
TEST_F(GameSceneTest, TheInterfaceDrawsInAHandfulOfCalls) {
    Launch();
    runtime_->RunFrames(2);
    const int menu = runtime_->GetUiBackend().LastDrawCalls();
    EXPECT_GT(menu, 0);
    EXPECT_LE(menu, 6);
    StartSurvival();
    runtime_->RunFrames(kFirstCountdownFrames + 30);
    const int flight = runtime_->GetUiBackend().LastDrawCalls();
    EXPECT_GT(flight, 0);
    EXPECT_LE(flight, 8);
}
