// The session controller on a small scene: first-launch defaults, the three persisted
// switches, the menu panels and overlays, the Mine gate, run start, pause and leaving a run.

#include "SessionFixture.h"
#include "common/CaseName.h"

#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "ship/MYPlayerScript.h"
#include "ship/ShipTypes.h"

#include <functional>

namespace {

using session_testing::SessionFixture;
using Strings = std::vector<std::string>;

// Each test calls Build itself, so it can first put values in the store for the controller to read
// at scene start.
class SessionControllerTest : public SessionFixture {};

// Names a parameterised case after the operation it calls.
template <class Case> std::string OperationName(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest needs parameter names that are unique within a suite and made of letters, digits
    // or underscores. Operation names are identifiers, so they fit as long as no table lists one
    // twice.
    return param.param.operation;
}

TEST_F(SessionControllerTest, FirstLaunchStartsInTheMainMenuWithEverySwitchOn) {
    Build();
    EXPECT_TRUE(MYSpawnManager::music);
    EXPECT_TRUE(MYSpawnManager::sfx);
    EXPECT_FALSE(MYSpawnManager::controllerLeft);
    EXPECT_EQ(Label("MusicLabel").text, "ON");
    EXPECT_EQ(Label("SoundLabel").text, "ON");
    EXPECT_EQ(Label("SideLabel").text, "Right");
    EXPECT_TRUE(Sound("Menu").isPlaying());
    EXPECT_EQ(MYSpawnManager::currMenuMode, 0);
    EXPECT_FALSE(platform::Input::multiTouchEnabled());

    EXPECT_EQ(MYSpawnManager::player.Get(), &Object("Player"));
    EXPECT_FALSE(Object("Player").ActiveSelf()) << "the ship waits for the first run";
    EXPECT_EQ(Controller().GamePlayGlobal.Get(), &Object("GamePlayGlobal"));
    EXPECT_EQ(Controller().currGameMode, 0);
    EXPECT_EQ(Controller().slowCounter, 0);
    EXPECT_EQ(Controller().sameCounter, 3);

    EXPECT_TRUE(Shown("MainMenu"));
    for (const char* panel : {"ModeSelect", "GameOver", "InRun", "Shop", "Settings", "Help"}) {
        EXPECT_FALSE(Shown(panel)) << panel;
    }
    // The share overlays are switched through their canvas, so Enabled is what counts here, not
    // the active state that shows and hides the panels.
    EXPECT_FALSE(Overlay("MineShare").Enabled());
    EXPECT_FALSE(Overlay("ShipShare").Enabled());
    EXPECT_EQ(store.Size(), 0u) << "reading the defaults stores nothing";
}

// One persisted switch and what two toggles in a row do to it. The stored texts follow the order
// of the toggles, not the value: the side switch begins false, so its storedOff is "true".
struct SwitchCase {
    const char* operation;
    const char* key;
    const char* label;
    const char* storedOff; // after the first toggle
    const char* storedOn;  // after the second
    const char* labelAfterFirst;
    const char* labelAfterSecond;
    // Points to a static of MYSpawnManager, so it stays valid when Build replaces the world and
    // the controller in it.
    bool* value;
};

class SwitchPersistence : public SessionFixture,
                          public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchPersistence, StoresEachToggleAndARebuiltSceneReadsItBack) {
    const SwitchCase& c = GetParam();
    Build();
    // Read after Build on a store without the key, so this is the switch's default. For music the
    // sequence is true, then false with "False" and "OFF", then true again with "True" and "ON".
    const bool initial = *c.value;
    ASSERT_TRUE(platform::World::CallOperation(Controller(), c.operation, 0));
    EXPECT_EQ(*c.value, !initial);
    EXPECT_EQ(store.GetString(c.key), c.storedOff);
    EXPECT_EQ(Label(c.label).text, c.labelAfterFirst);

    Build(); // a relaunch on the same store
    EXPECT_EQ(*c.value, !initial);
    EXPECT_EQ(Label(c.label).text, c.labelAfterFirst);

    ASSERT_TRUE(platform::World::CallOperation(Controller(), c.operation, 0));
    EXPECT_EQ(store.GetString(c.key), c.storedOn);
    EXPECT_EQ(Label(c.label).text, c.labelAfterSecond);
    // The second relaunch covers the way back: the stored text for the default value must be read
    // as well as the one for the changed value.
    Build();
    EXPECT_EQ(*c.value, initial);
    EXPECT_EQ(Label(c.label).text, c.labelAfterSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchPersistence,
    ::testing::Values(SwitchCase{"MusicOnOff", "MenuMusicB", "MusicLabel", "False", "True", "OFF",
                                 "ON", &MYSpawnManager::music},
                      SwitchCase{"SFXOnOff", "SoundEffectsB", "SoundLabel", "False", "True", "OFF",
                                 "ON", &MYSpawnManager::sfx},
                      // The side switch is stored in lower case, and starts on the right.
                      SwitchCase{"LeftRightPressed", "controllerLeft", "SideLabel", "true", "false",
                                 "Left", "Right", &MYSpawnManager::controllerLeft}),
    OperationName<SwitchCase>);

// The expected value is that of the side switch, whose default is false.
struct StoredTextCase {
    const char* text;
    bool expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StoredTextCase& c, std::ostream* out) {
    *out << "text " << skyreach_test::Shown(c.text) << ", "
         << "expected " << skyreach_test::Shown(c.expected);
}

class StoredSwitchText : public SessionFixture,
                         public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredSwitchText, ParsesIgnoringCaseAndFallsBackOnOtherText) {
    const StoredTextCase& c = GetParam();
    // The same text goes under all three keys, so one case covers switches with different
    // defaults.
    store.SetString("controllerLeft", c.text);
    store.SetString("MenuMusicB", c.text);
    store.SetString("SoundEffectsB", c.text);
    Build();
    // Other text falls back to each switch's default: the right side, music and sound on.
    const bool parsed = platform::ParseBool(c.text).has_value();
    EXPECT_EQ(MYSpawnManager::controllerLeft, c.expected);
    // Text that does not parse gives true here although the table says false. "yes" leaves the
    // ship's controls on the right with music and sound on, while "False" parses and turns all
    // three to false.
    EXPECT_EQ(MYSpawnManager::music, parsed ? c.expected : true);
    EXPECT_EQ(MYSpawnManager::sfx, parsed ? c.expected : true);
    EXPECT_EQ(Label("SideLabel").text, c.expected ? "Left" : "Right");
    EXPECT_EQ(store.GetString("controllerLeft"), c.text) << "reading never rewrites the key";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredSwitchText,
    ::testing::Values(StoredTextCase{"True", true}, StoredTextCase{"true", true},
                      StoredTextCase{"TRUE", true}, StoredTextCase{"False", false},
                      StoredTextCase{"false", false}, StoredTextCase{"yes", false},
                      StoredTextCase{"", false}));

TEST_F(SessionControllerTest, MusicOffStopsTheMenuMusicAtOnceAndARelaunchIsSilent) {
    Build();
    // Drops what Build recorded, such as the start of the menu music, so the next comparison sees
    // the switch alone.
    TakeSounds();
    Controller().MusicOnOff();
    EXPECT_EQ(TakeSounds(), Strings{"stop menu_music"}) << "no click for the switch";
    Build();
    EXPECT_FALSE(Sound("Menu").isPlaying());
    EXPECT_EQ(Label("MusicLabel").text, "OFF");
    // Switching music back on in the menu has to start it at once, without another Build.
    Controller().MusicOnOff();
    EXPECT_TRUE(Sound("Menu").isPlaying());
}

struct PanelCase {
    const char* operation;
    Strings shownAfter; // with every panel shown before, except where the list says
    bool clicks;
};

class MenuPanels : public SessionFixture, public ::testing::WithParamInterface<PanelCase> {};

// The visible panels are collected in the fixed order of the loop and compared as a list, so
// shownAfter must name them in that order: "MainMenu" comes before "Shop". Build leaves only the
// main menu open, so each case starts from there.
TEST_P(MenuPanels, EachOperationShowsItsPanelAndClicks) {
    const PanelCase& c = GetParam();
    Build();
    TakeSounds();
    ASSERT_TRUE(platform::World::CallOperation(Controller(), c.operation, 0));
    Strings shown;
    for (const char* panel :
         {"MainMenu", "ModeSelect", "GameOver", "InRun", "Shop", "Settings", "Help"}) {
        if (Shown(panel)) {
            shown.push_back(panel);
        }
    }
    EXPECT_EQ(shown, c.shownAfter);
    EXPECT_EQ(TakeSounds(), c.clicks ? Strings{"play click"} : Strings{});
}

// PlayClick is the one operation that replaces the main menu. Shop, Settings and Help open with it
// still showing, and ButtonClickSFX changes no panel.
INSTANTIATE_TEST_SUITE_P(Operations, MenuPanels,
                         ::testing::Values(PanelCase{"PlayClick", {"ModeSelect"}, true},
                                           PanelCase{
                                               "UnlockShip_Click", {"MainMenu", "Shop"}, true},
                                           PanelCase{"Music_Click", {"MainMenu", "Settings"}, true},
                                           PanelCase{"Help_Click", {"MainMenu", "Help"}, true},
                                           PanelCase{"MainMenu_Click", {"MainMenu"}, true},
                                           PanelCase{"ButtonClickSFX", {"MainMenu"}, true}),
                         OperationName<PanelCase>);

TEST_F(SessionControllerTest, MainMenuHidesEveryOtherPanelAndBothOverlays) {
    Build();
    // Opens everything by hand, because a single menu operation would leave most panels hidden
    // already and prove little about MainMenu_Click.
    for (const char* panel : {"ModeSelect", "GameOver", "InRun", "Shop", "Settings", "Help"}) {
        Object(panel).SetActive(true);
    }
    Overlay("MineShare").SetEnabled(true);
    Controller().FBClick();
    EXPECT_TRUE(Overlay("ShipShare").Enabled());
    Controller().MainMenu_Click();
    EXPECT_TRUE(Shown("MainMenu"));
    for (const char* panel : {"ModeSelect", "GameOver", "InRun", "Shop", "Settings", "Help"}) {
        EXPECT_FALSE(Shown(panel)) << panel;
    }
    EXPECT_FALSE(Overlay("MineShare").Enabled());
    EXPECT_FALSE(Overlay("ShipShare").Enabled());
}

TEST_F(SessionControllerTest, ShareOverlaysOpenAndCloseWithAClick) {
    Build();
    TakeSounds();
    Controller().FBClick();
    EXPECT_TRUE(Overlay("ShipShare").Enabled());
    Controller().FBBack();
    EXPECT_FALSE(Overlay("ShipShare").Enabled());
    // Opened directly here; in play a refused MineMode press does it, as the MineGate cases show.
    Overlay("MineShare").SetEnabled(true);
    Controller().BackShare();
    EXPECT_FALSE(Overlay("MineShare").Enabled());
    EXPECT_TRUE(MyCountDown::help) << "BackShare goes on to BackPressed in the menu";
    // One click for each of the three calls: the BackPressed that BackShare goes on to adds none
    // of its own.
    EXPECT_EQ(TakeSounds(), (Strings{"play click", "play click", "play click"}));
}

TEST_F(SessionControllerTest, WithSoundEffectsOffButtonsAreSilent) {
    // Must come before Build, since the controller takes the switch from the store when the scene
    // starts.
    store.SetString("SoundEffectsB", "False");
    Build();
    TakeSounds();
    Controller().PlayClick();
    Controller().ButtonClickSFX();
    Controller().LeftRightPressed();
    EXPECT_EQ(TakeSounds(), Strings{});
}

struct MineCase {
    const char* what;
    // When false the key is left out of the store altogether, and unlockmine is ignored.
    bool stored;
    int32_t unlockmine;
    bool starts;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const MineCase& c, std::ostream* out) {
    *out << c.what;
}

class MineGate : public SessionFixture, public ::testing::WithParamInterface<MineCase> {};

TEST_P(MineGate, OnlyExactlyTwoStartsAMineRun) {
    const MineCase& c = GetParam();
    Build();
    // Written after Build on purpose: the value 2 still opens the gate, so MineMode reads the
    // store when pressed and not at scene start.
    if (c.stored) {
        store.SetInt("unlockmine", c.unlockmine);
    }
    // A refused press must leave this 2 alone, while a started run changes it to 1, so the two
    // outcomes cannot be confused.
    Controller().currGameMode = 2; // the last run was Pro
    MYSpawnManager::controllerLeft = false;
    Controller().LeftRightPressed(); // switch to the left side first
    // Far from either hint position, so the later check at -129, -50 can pass only if the press
    // moved the hint.
    Hint().transform().SetLocalPosition({500, 500, 0});
    Controller().PlayClick();

    Controller().MineMode();
    EXPECT_EQ(Overlay("MineShare").Enabled(), !c.starts) << c.what;
    EXPECT_EQ(Controller().currGameMode, c.starts ? 1 : 2) << c.what;
    EXPECT_EQ(Object("Player").ActiveSelf(), c.starts) << c.what;
    EXPECT_EQ(Shown("InRun"), c.starts) << c.what;
    EXPECT_EQ(Shown("ModeSelect"), !c.starts) << c.what;
    // The side switch repositions and plays the hint on this press either way.
    EXPECT_FLOAT_EQ(Hint().transform().LocalPosition().x, -129.0f) << c.what;
    EXPECT_FLOAT_EQ(Hint().transform().LocalPosition().y, -50.0f) << c.what;
    EXPECT_TRUE(Hint().startAnimating) << c.what;
    EXPECT_FALSE(Controller().animationBool) << c.what;
}

// The 3 matters most: it tells a test for equality from one for "at least 2", which would agree on
// the other rows.
INSTANTIATE_TEST_SUITE_P(Values, MineGate,
                         ::testing::Values(MineCase{"missing key", false, 0, false},
                                           MineCase{"0", true, 0, false},
                                           MineCase{"1", true, 1, false},
                                           MineCase{"3", true, 3, false},
                                           MineCase{"2", true, 2, true}));

TEST_F(SessionControllerTest, TheHintIsRepositionedOnlyAfterASideSwitch) {
    Build();
    Hint().transform().SetLocalPosition({500, 500, 0});
    Controller().SurvivalMode();
    EXPECT_EQ(Hint().transform().LocalPosition(), glm::vec3(500, 500, 0)) << "no switch, no move";

    // Two toggles end on the side they began with, yet they still count as a switch: the next run
    // start moves the hint, now to +129, the mirror of the left side's -129.
    Controller().LeftRightPressed(); // to the left
    Controller().LeftRightPressed(); // and back to the right
    EXPECT_EQ(store.GetString("controllerLeft"), "false");
    Controller().ProMode();
    EXPECT_FLOAT_EQ(Hint().transform().LocalPosition().x, 129.0f);
    EXPECT_TRUE(Hint().startAnimating);
    // Both effects are undone by hand, so a second move or a second start of the animation would
    // be visible after the next run start.
    Hint().startAnimating = false;
    Hint().transform().SetLocalPosition({500, 500, 0});
    Controller().SurvivalMode();
    EXPECT_EQ(Hint().transform().LocalPosition(), glm::vec3(500, 500, 0)) << "once per switch";
    EXPECT_FALSE(Hint().startAnimating);
}

struct ModeCase {
    const char* operation;
    int32_t mode;
};

class ModeStart : public SessionFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeStart, SetsTheModeAndStartsARun) {
    const ModeCase& c = GetParam();
    // Opens the gate for the MineMode case; the other two modes start without it.
    store.SetInt("unlockmine", 2);
    store.SetInt("currentlySelectedIndex", 5);
    Build();
    Controller().PlayClick();
    Object("GameOver").SetActive(true);
    // From here on the state is spoiled as if a run had just ended: ship displaced and moving,
    // score left over, game over set and time frozen. Each value differs from what a run start
    // should leave, so a skipped reset fails its check.
    Object("Player").transform().SetPosition({3, -2, 40});
    Object("Player").GetComponent<platform::Rigidbody>()->SetVelocity({1, 2, 300});
    MYSpawnManager::currScoreInt = 77;
    Controller().gameOver = true;
    Controller().currTheme = 2;
    MYSpawnManager::currMenuMode = 2;
    // StopGame leaves a paused game frozen, so the run start has to set the scale back to 1; at 0
    // the countdown would get no game time.
    world->GetClock().SetTimeScale(0.0f);
    // Removes the sounds of Build and of PlayClick; the click expected at the end belongs to the
    // mode button.
    TakeSounds();

    ASSERT_TRUE(platform::World::CallOperation(Controller(), c.operation, 0));
    EXPECT_EQ(Controller().currGameMode, c.mode);
    EXPECT_FALSE(Shown("ModeSelect"));
    EXPECT_FALSE(Shown("GameOver"));
    EXPECT_TRUE(Shown("InRun"));
    EXPECT_EQ(Controller().playerShipIndex, 5);
    platform::GameObject& ship = Object("Player");
    EXPECT_TRUE(ship.ActiveSelf());
    EXPECT_EQ(MYSpawnManager::currScoreInt, 0);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_FALSE(Controller().gameOver);
    EXPECT_EQ(ship.transform().Position(), glm::vec3(0.0f));
    const glm::vec3 angles = ship.transform().EulerAngles();
    // The angles are compared with a tolerance because rotations are subject to float rounding,
    // unlike the position, which is compared exactly.
    EXPECT_NEAR(angles.x, 20.0f, 1e-3f);
    EXPECT_NEAR(angles.y, 180.0f, 1e-3f);
    EXPECT_NEAR(angles.z, 0.0f, 1e-3f);
    EXPECT_EQ(ship.GetComponent<platform::Rigidbody>()->velocity(), glm::vec3(0.0f));
    EXPECT_TRUE(Countdown().countDown);
    EXPECT_EQ(Controller().currTheme, 2) << "the theme carries over";
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2) << "a run start leaves the menu mode";
    // Click, then the countdown's ship-start sound and the menu music stopped.
    EXPECT_EQ(TakeSounds(), (Strings{"play click", "play ship_start", "stop menu_music"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeStart,
                         ::testing::Values(ModeCase{"SurvivalMode", 0}, ModeCase{"ProMode", 2},
                                           ModeCase{"MineMode", 1}),
                         OperationName<ModeCase>);

TEST_F(SessionControllerTest, RunStartResetsAndDressesTheShip) {
    RegisterShipTypes(platform::TypeRegistry::Instance());
    std::string error;
    ASSERT_TRUE(loader.AddTemplate("SessionShipModel", R"({"name": "SessionShipModel"})", error))
        << error;
    // Selects the template placed in Ship2 below; another index would not give the ship this
    // model.
    store.SetInt("currentlySelectedIndex", 2);
    store.SetString("controllerLeft", "true");
    Build();
    platform::GameObject& knob = *world->CreateObject("Knob");
    auto* ship = Object("Player").AddComponent<MYPlayerScript>();
    // The template stays with the loader. The fixture declares loader before world, so the world
    // and its ship are destroyed first.
    ship->Ship2 = platform::TemplateRef{loader.FindTemplate("SessionShipModel")};
    ship->joyStickTop = &knob;
    // Any value other than 300 would do: it shows that the run start resets the speed.
    ship->speed = 4000.0f;

    Controller().SurvivalMode();
    EXPECT_FLOAT_EQ(knob.transform().Position().x, -129.0f) << "SetJoyStick on the left";
    EXPECT_FLOAT_EQ(ship->speed, 300.0f) << "the ship's Restart";
    platform::GameObject* model = ship->currentShipModel.Get();
    ASSERT_NE(model, nullptr) << "SetShip(2)";
    // The model hangs under the player, so it follows the player's resets and movement.
    EXPECT_EQ(model->transform().Parent(), &Object("Player").transform());
    EXPECT_EQ(Object("Player").transform().Position(), glm::vec3(0.0f));
}

TEST_F(SessionControllerTest, RestartKeepsTheModeOfTheLastRun) {
    Build();
    Controller().ProMode();
    // Comes between the runs to show that recording scores does not disturb the mode Restart will
    // use: it stays 2, not the initial 0.
    Controller().SetHighScores();
    Controller().Restart();
    EXPECT_EQ(Controller().currGameMode, 2);
    EXPECT_EQ(Controller().playerShipIndex, 0) << "no stored ship index reads 0";
}

TEST_F(SessionControllerTest, PauseAndResumeFreezeTimeAndSwapTheMusic) {
    Build();
    Controller().SurvivalMode();
    // RunCountdown returns a negative value when the countdown does not end within its limit, so
    // this stops the test before it expects game music that would not be playing.
    ASSERT_GT(RunCountdown(), 0.0f);
    ASSERT_TRUE(Sound("Game").isPlaying());
    // Half a second of play moves the music away from its beginning; at position 0 a resume and a
    // restart would look the same.
    Frames(30);
    TakeSounds();

    Controller().Pause();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 1);
    EXPECT_TRUE(Sound("Game").isPaused());
    EXPECT_TRUE(Sound("Menu").isPlaying());
    const double pausedAt = Sound("Game").time();
    // Frames pass while paused, so a track that kept advancing would miss pausedAt after Resume.
    Frames(10);

    Controller().Resume();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 1) << "nothing resets the menu mode";
    EXPECT_TRUE(Sound("Game").isPlaying());
    EXPECT_DOUBLE_EQ(Sound("Game").time(), pausedAt) << "continues where it stopped";
    EXPECT_FALSE(Sound("Menu").isPlaying());
    // The order is part of the check: each press deals with the game music first and the menu
    // music second.
    EXPECT_EQ(TakeSounds(), (Strings{"pause game_music", "play menu_music", "resume game_music",
                                     "stop menu_music"}));
}

TEST_F(SessionControllerTest, WithMusicOffPauseAndResumeOnlyChangeTheTimeScale) {
    store.SetString("MenuMusicB", "False");
    Build();
    Controller().SurvivalMode();
    ASSERT_GT(RunCountdown(), 0.0f);
    EXPECT_FALSE(Sound("Game").isPlaying()) << "music off: no game music at the end";
    TakeSounds();
    Controller().Pause();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.0f);
    Controller().Resume();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
    // With music off neither press may touch a source, not even to pause or stop one that is
    // silent.
    EXPECT_EQ(TakeSounds(), Strings{});
}

TEST_F(SessionControllerTest, StopGameAlwaysRearmsTheHintPhase) {
    Build();
    Controller().SurvivalMode();
    ASSERT_GT(RunCountdown(), 0.0f);
    EXPECT_FALSE(MyCountDown::help) << "a finished countdown clears it";
    // BackPressed acts only in menu mode 0, so any other mode keeps it from setting help.
    MYSpawnManager::currMenuMode = 2; // as after a game over
    Controller().BackPressed();
    EXPECT_FALSE(MyCountDown::help) << "outside the main menu BackPressed does nothing";

    // Puts the menu mode at 1 and the time scale at 0, so the checks below show that StopGame
    // resets the first and leaves the second.
    Controller().Pause();
    Controller().StopGame();
    EXPECT_TRUE(MyCountDown::help);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 0);
    EXPECT_FALSE(Object("Player").ActiveSelf());
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.0f) << "the time scale is left as it was";
}

TEST_F(SessionControllerTest, TheLiveScoreLabelFollowsTheScoreEveryFrame) {
    Build();
    MYSpawnManager::currScoreInt = 57;
    Frames(1);
    EXPECT_EQ(Label("Live").text, "57") << "also in the menus";
    // Negative scores are shown as they are, not held at 0.
    MYSpawnManager::currScoreInt = -3;
    Frames(1);
    EXPECT_EQ(Label("Live").text, "-3");
    world->Destroy(&Object("Player"));
    // The score is still -3 during this frame, so the label reads the same whether the player goes
    // before or after the label update. Only then does the 8 show that updates have stopped.
    Frames(1);
    MYSpawnManager::currScoreInt = 8;
    Frames(1);
    EXPECT_EQ(Label("Live").text, "-3") << "without a player the label stays";
}

} // namespace
