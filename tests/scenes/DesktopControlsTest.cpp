// The game as a desktop player without a mouse meets it: the back action on every screen,
// the menus driven by keys and by a gamepad, the focus a keyboard moves, and what losing the
// window's focus does. Keys and gamepad buttons go through the scripted input, so the same
// latch, focus and press path runs as for a real keyboard.

#include "BuildConfig.h"
#include "platform/input/InputBackend.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"
#include "scenes/GameSceneFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DesktopControlsTest : public GameSceneFixture {
public:
    // A key pressed and let go, a frame each, then a frame for what it did to show.
    void Press(platform::Key key) {
        runtime_->Scripted()->Key(key, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->Key(key, false);
        runtime_->RunFrames(2);
    }
    void Pad(platform::PadButton button) {
        runtime_->Scripted()->Pad(button, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->Pad(button, false);
        runtime_->RunFrames(2);
    }
    void Back() { Press(platform::Key::Escape); }
    std::string Focus() {
        platform::GameObject* f = platform::UiSystem::Current()->Focus();
        return f != nullptr ? f->Name() : "<none>";
    }
    // Flies straight until the first crash opens the continue offer.
    void FlyIntoTheOffer() {
        for (int i = 0; i < 60 * 120 && !Active("ContinueOffer"); ++i) {
            runtime_->RunFrames(1);
        }
        ASSERT_TRUE(Active("ContinueOffer")) << "the ship flew two minutes without a crash";
    }
};

// What the screen shows after the back action: the panels, the open overlays and dialogs,
// whether the run is frozen.
struct Screen {
    std::vector<std::string> panels;
    bool quitDialog = false;
    bool sharePrompt = false;
    bool shipPrompt = false;
    bool paused = false;
    bool offer = false;
    bool operator==(const Screen&) const = default;
};

// How a failed row of the back-action table names the screen it found.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Screen& s) {
    for (const std::string& p : s.panels) {
        out << p << " ";
    }
    return out << (s.quitDialog ? "quit-dialog " : "") << (s.sharePrompt ? "share " : "")
               << (s.shipPrompt ? "ship-share " : "") << (s.paused ? "paused " : "")
               << (s.offer ? "offer" : "");
}

#if SKYREACH_DESKTOP_CONTROLS
TEST_F(DesktopControlsTest, BackDoesWhatEachScreensOwnBackControlDoes) {
    struct Case {
        const char* screen;
        std::function<void(DesktopControlsTest&)> reach;
        Screen expected;
    };
    const std::vector<std::string> menu{"MainMenuPanel"};
    const std::vector<std::string> run{"GamePlayPanel"};
    const std::vector<Case> cases = {
        {"main menu", [](DesktopControlsTest&) {}, {menu, true}},
        {"quit confirmation", [](DesktopControlsTest& t) { t.Back(); }, {menu}},
        {"mode selection", [](DesktopControlsTest& t) { t.Tap("PlayButton"); }, {menu}},
        {"ship shop", [](DesktopControlsTest& t) { t.Tap("ShopButton"); }, {menu}},
        {"settings", [](DesktopControlsTest& t) { t.Tap("SettingsButton"); }, {menu}},
        {"help", [](DesktopControlsTest& t) { t.Tap("HelpButton"); }, {menu}},
        {"ship share prompt",
         [](DesktopControlsTest& t) {
             t.Tap("ShopButton");
             t.Tap("FBShipButton");
         },
         {{"UnlockShip"}}}, // the shop covers the main menu
        {"mode share prompt",
         [](DesktopControlsTest& t) {
             t.Tap("PlayButton");
             t.Tap("MineButton");
         },
         {{"ModeSelect"}}},
        {"countdown",
         [](DesktopControlsTest& t) {
             t.StartSurvival();
             t.runtime_->RunFrames(60);
         },
         {run, false, false, false, true}},
        {"flight",
         [](DesktopControlsTest& t) {
             t.StartSurvival();
             t.runtime_->RunFrames(kFirstCountdownFrames);
         },
         {run, false, false, false, true}},
        {"pause menu",
         [](DesktopControlsTest& t) {
             t.StartSurvival();
             t.runtime_->RunFrames(kFirstCountdownFrames);
             t.Tap("PauseButton");
         },
         {run}},
        {"continue offer",
         [](DesktopControlsTest& t) {
             t.StartSurvival();
             t.FlyIntoTheOffer();
         },
         {run, false, false, false, false, true}},
        {"game over",
         [](DesktopControlsTest& t) {
             t.StartSurvival();
             t.FlyIntoTheOffer();
             t.Tap("DeclineButton");
         },
         {menu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Launch();
        c.reach(*this);
        Back();
        const Screen now{PanelsShown(),
                         Active("QuitConfirm"),
                         Drawn("ShareFBCanvas"),
                         Drawn("FBShipCanvas"),
                         Active("PausePanel") && platform::Time::timeScale() == 0.0f,
                         Active("ContinueOffer")};
        EXPECT_EQ(now, c.expected);
    }
}
#endif

// The launch prompts and notices over the main menu close on back as their own close
// control closes them, and leave the main menu as it was.
TEST_F(DesktopControlsTest, BackClosesThePromptsOverTheMainMenu) {
    for (const char* prompt : {"rateUsObject", "marketingCanvas", "updateVersionInfo",
                               "videoNotAvailable"}) {
        SCOPED_TRACE(prompt);
        Launch();
        Object(prompt).SetActive(true);
        runtime_->RunFrames(2);
        Back();
        EXPECT_FALSE(Active(prompt));
        EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});
        EXPECT_FALSE(Active("QuitConfirm"));
    }
}

TEST_F(DesktopControlsTest, BackOnTheContinueOfferKeepsTheOfferCounting) {
    Launch();
    StartSurvival();
    FlyIntoTheOffer();
    const float ring = Object("OfferRing").GetComponent<platform::UiImage>()->FillAmount();
    Back();
    Pad(platform::PadButton::B);
    runtime_->RunFrames(30);
    EXPECT_TRUE(Active("ContinueOffer"));
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_LT(Object("OfferRing").GetComponent<platform::UiImage>()->FillAmount(), ring);
    EXPECT_FALSE(Active("GameOverPanel"));
}

#if SKYREACH_DESKTOP_CONTROLS
TEST_F(DesktopControlsTest, KeyboardAloneStartsARunPausesAndResumes) {
    Launch();
    EXPECT_EQ(Focus(), "PlayButton");
    EXPECT_TRUE(platform::UiSystem::Current()->FocusDrawn());
    Press(platform::Key::Return);
    ASSERT_TRUE(Active("ModeSelect"));
    EXPECT_EQ(Focus(), "SurvivalButton");
    Press(platform::Key::Space);
    ASSERT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
    EXPECT_EQ(Spawn().currGameMode, MYSpawnManager::kModeSurvival);
    EXPECT_TRUE(Countdown().countDown);
    runtime_->RunFrames(kFirstCountdownFrames);
    ASSERT_FALSE(Countdown().countDown);
    // In flight the arrows steer: the ship moves sideways under a held arrow key.
    EXPECT_FALSE(platform::UiSystem::Current()->FocusDrawn());
    const float x = Object("Player").transform().Position().x;
    runtime_->Scripted()->Key(platform::Key::LeftArrow, true);
    runtime_->RunFrames(20);
    runtime_->Scripted()->Key(platform::Key::LeftArrow, false);
    EXPECT_NE(Object("Player").transform().Position().x, x);

    Back();
    ASSERT_TRUE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_EQ(Focus(), "ResumeButton");
    // Down to "Main menu" and back up: the focus follows the arrows, Return presses Resume.
    Press(platform::Key::DownArrow);
    EXPECT_EQ(Focus(), "PauseMenuButton");
    Press(platform::Key::W);
    EXPECT_EQ(Focus(), "ResumeButton");
    Press(platform::Key::Return);
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_TRUE(Sound("GameMusic").isPlaying());
}
#endif

TEST_F(DesktopControlsTest, GamepadAloneStartsARunPausesAndResumes) {
    using platform::PadButton;
    Launch();
    Pad(PadButton::A);
    ASSERT_TRUE(Active("ModeSelect"));
    // The left stick steps once per push: right twice reaches Mine, the d-pad's left comes
    // back to Pro.
    for (int i = 0; i < 2; ++i) {
        runtime_->Scripted()->Stick({1.0f, 0.0f});
        runtime_->RunFrames(3);
        runtime_->Scripted()->Stick({0.0f, 0.0f});
        runtime_->RunFrames(2);
    }
    EXPECT_EQ(Focus(), "MineButton");
    Pad(PadButton::DpadLeft);
    EXPECT_EQ(Focus(), "ProButton");
    Pad(PadButton::A);
    ASSERT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
    EXPECT_EQ(Spawn().currGameMode, MYSpawnManager::kModePro);
    runtime_->RunFrames(kFirstCountdownFrames);

    Pad(PadButton::B);
    ASSERT_TRUE(Active("PausePanel"));
    EXPECT_EQ(Focus(), "ResumeButton");
    Pad(PadButton::A);
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
}

#if SKYREACH_DESKTOP_CONTROLS
TEST_F(DesktopControlsTest, TabWalksTheMainMenuAndArrowsPickTheNearestControl) {
    Launch();
    EXPECT_EQ(Focus(), "PlayButton");
    Press(platform::Key::Tab);
    EXPECT_EQ(Focus(), "ShopButton");
    runtime_->Scripted()->Key(platform::Key::LeftShift, true);
    Press(platform::Key::Tab);
    Press(platform::Key::Tab);
    runtime_->Scripted()->Key(platform::Key::LeftShift, false);
    // Shift+Tab from Play wraps round to the last control drawn.
    EXPECT_EQ(Focus(), "QuitButton");
    Press(platform::Key::RightArrow);
    EXPECT_EQ(Focus(), "PlayButton");
    Press(platform::Key::S);
    EXPECT_EQ(Focus(), "ShopButton");
    Press(platform::Key::DownArrow);
    Press(platform::Key::DownArrow);
    EXPECT_EQ(Focus(), "HelpButton");
    // A panel on top takes the focus; closing it gives the main menu its focus back.
    Press(platform::Key::Return);
    ASSERT_TRUE(Active("HelpPanel"));
    EXPECT_EQ(Focus(), "HelpBackButton");
    Back();
    EXPECT_EQ(Focus(), "HelpButton");
}
#endif

#if SKYREACH_DESKTOP_CONTROLS
TEST_F(DesktopControlsTest, TheMouseHidesTheFocusUntilAKeyBringsItBack) {
    Launch();
    ASSERT_TRUE(platform::UiSystem::Current()->FocusDrawn());
    Tap("PlayButton");
    ASSERT_TRUE(Active("ModeSelect"));
    EXPECT_FALSE(platform::UiSystem::Current()->FocusDrawn());
    // Off every control, so nothing is lit under the pointer (a lit control takes Return).
    runtime_->Scripted()->MouseMove({1.0f, 1.0f});
    runtime_->RunFrames(1);
    // The first key only shows where the focus is; it presses nothing.
    Press(platform::Key::Return);
    EXPECT_TRUE(Active("ModeSelect"));
    EXPECT_TRUE(platform::UiSystem::Current()->FocusDrawn());
    EXPECT_EQ(Focus(), "SurvivalButton");
    // The focus outline is drawn over the focused control.
    const auto& quads = platform::UiSystem::Current()->DrawList().quads;
    const auto* rect = Object("SurvivalButton").GetComponent<platform::UiRect>();
    const bool outlined = std::any_of(quads.begin(), quads.end(), [&](const platform::UiQuad& q) {
        return q.color.w == 0.0f && q.outlineWidth > 0.0f && q.rect.x < rect->ScreenRect().min.x &&
               q.rect.z > rect->ScreenRect().max.x;
    });
    EXPECT_TRUE(outlined);
}
#endif

#if SKYREACH_DESKTOP_CONTROLS
// A locked ship's press goes to its lock badge, which opens the ship share prompt; the keys
// reach the badge as a tap does, not the entry under it whose press the share gate ignores.
TEST_F(DesktopControlsTest, TheKeysPressALockedShipsBadge) {
    Launch();
    Tap("ShopButton");
    Press(platform::Key::RightArrow); // brings the focus back after the tap
    EXPECT_EQ(Focus(), "Item0");
    Press(platform::Key::RightArrow);
    EXPECT_EQ(Focus(), "Lock");
    EXPECT_EQ(&platform::UiSystem::Current()->Focus()->transform().Parent()->gameObject(),
              &Object("Item1"));
    Press(platform::Key::Return);
    EXPECT_TRUE(Active("FBCanvas2")) << "the ship share prompt is up";
    EXPECT_TRUE(Drawn("FBShipCanvas"));
}

// A control the mouse rests on is lit as the focus is; Return presses that one and is not
// spent bringing a hidden focus back elsewhere.
TEST_F(DesktopControlsTest, ReturnPressesTheControlTheMouseRestsOn) {
    Launch();
    auto click = [&](const std::string& name) {
        runtime_->RunFrames(1);
        const glm::vec2 at = Object(name).GetComponent<platform::UiRect>()->ScreenRect().Center();
        runtime_->Scripted()->MouseMove(at);
        runtime_->RunFrames(1);
        runtime_->Scripted()->MouseButton(0, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->MouseButton(0, false);
        runtime_->RunFrames(2);
    };
    click("ShopButton");
    ASSERT_TRUE(Active("UnlockShip"));
    runtime_->Scripted()->MouseMove(
        Object("FBShipButton").GetComponent<platform::UiRect>()->ScreenRect().Center());
    runtime_->RunFrames(2);
    Press(platform::Key::Return);
    EXPECT_TRUE(Active("FBCanvas2")) << "Return pressed the lit share control";
    EXPECT_EQ(Focus(), "ShareShipButton");
}

// Left and right set a focused slider; at the end of its range they carry on to the switch
// beside it, and the focus outline takes in the knob at either end.
TEST_F(DesktopControlsTest, ArrowsGoFromASliderAtItsEndToItsSwitch) {
    Launch();
    Tap("SettingsButton");
    Press(platform::Key::DownArrow); // brings the focus back after the tap
    ASSERT_EQ(Focus(), "MusicVolume");
    const platform::UiBox knob =
        Object("MusicVolume Handle").GetComponent<platform::UiRect>()->ScreenRect();
    const auto& quads = platform::UiSystem::Current()->DrawList().quads;
    const bool outlined = std::any_of(quads.begin(), quads.end(), [&](const platform::UiQuad& q) {
        return q.color.w == 0.0f && q.outlineColor == glm::vec4(1.0f) && q.rect.z > knob.max.x &&
               q.rect.y < knob.min.y && q.rect.w > knob.max.y;
    });
    EXPECT_TRUE(outlined) << "the outline goes round the knob at the top of the range";
    Press(platform::Key::RightArrow);
    EXPECT_EQ(Focus(), "MusicRow Button") << "at 100 % the arrow moves on";
    Press(platform::Key::Return);
    EXPECT_EQ(Label("Musictext"), "OFF");
    Press(platform::Key::LeftArrow);
    EXPECT_EQ(Focus(), "MusicVolume");
    Press(platform::Key::LeftArrow);
    EXPECT_EQ(Focus(), "MusicVolume");
    EXPECT_EQ(Object("MusicVolume").GetComponent<platform::Slider>()->value, 95);
    Press(platform::Key::DownArrow);
    Press(platform::Key::RightArrow);
    EXPECT_EQ(Focus(), "SoundRow Button");
}
#endif

#if SKYREACH_DESKTOP_CONTROLS
TEST_F(DesktopControlsTest, QuitConfirmationOpensOnBackAndCancelCloses) {
    Launch();
    Back();
    ASSERT_TRUE(Active("QuitConfirm"));
    EXPECT_EQ(Focus(), "QuitCancelButton");
    Press(platform::Key::Return);
    EXPECT_FALSE(Active("QuitConfirm"));
    EXPECT_FALSE(runtime_->World().QuitRequested());
    Tap("QuitButton");
    ASSERT_TRUE(Active("QuitConfirm"));
    Tap("QuitYesButton");
    EXPECT_TRUE(runtime_->World().QuitRequested());
}
#endif

TEST_F(DesktopControlsTest, FocusLossPausesAFlyingRunAndHoldsTheSound) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(kFirstCountdownFrames + 30);
    ASSERT_FALSE(Countdown().countDown);
    runtime_->ApplicationFocus(false);
    runtime_->RunFrames(1);
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_TRUE(runtime_->Silent()->FocusPause());
    const float z = Object("Player").transform().Position().z;
    runtime_->ApplicationFocus(true);
    runtime_->RunFrames(30);
    // The sound comes back, the run stays paused until the player resumes it.
    EXPECT_FALSE(runtime_->Silent()->FocusPause());
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_EQ(Object("Player").transform().Position().z, z);
}

TEST_F(DesktopControlsTest, FocusLossDuringTheCountdownPausesIt) {
    Launch();
    StartSurvival();
    runtime_->RunFrames(60);
    ASSERT_TRUE(Countdown().countDown);
    runtime_->ApplicationFocus(false);
    runtime_->RunFrames(1);
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
}

TEST_F(DesktopControlsTest, FocusLossInTheMenusOnlyHoldsTheSound) {
    Launch();
    Tap("SettingsButton");
    ASSERT_EQ(PanelsShown(), std::vector<std::string>{"MusicMenuPanel"}) << "it covers the menu";
    runtime_->ApplicationFocus(false);
    runtime_->RunFrames(1);
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MusicMenuPanel"});
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_TRUE(runtime_->Silent()->FocusPause());
    const double at = Sound("MenuMusic").time();
    runtime_->RunFrames(30);
    EXPECT_EQ(Sound("MenuMusic").time(), at);
    runtime_->ApplicationFocus(true);
    runtime_->RunFrames(30);
    EXPECT_GT(Sound("MenuMusic").time(), at);
}

} // namespace

namespace {

class VolumeTest : public DesktopControlsTest {
public:
    float Heard(const std::string& source) {
        return runtime_->Silent()->Volume(Sound(source).Handle());
    }
    int Slider(const std::string& name) {
        return Object(name).GetComponent<platform::Slider>()->value;
    }
};

TEST_F(VolumeTest, SlidersAreStoredReadBackAfterARelaunchAndScaleTheirSources) {
    Launch(true);
    EXPECT_EQ(Label("MusicVolumetext"), "100 %");
    EXPECT_FLOAT_EQ(Heard("MenuMusic"), 0.6f);
    Press(platform::Key::Tab); // to Ship shop
    Press(platform::Key::Tab);
    Press(platform::Key::Return); // Settings
    ASSERT_TRUE(Active("MusicMenuPanel"));
    EXPECT_EQ(Focus(), "MusicVolume");
    for (int i = 0; i < 4; ++i) {
        Press(platform::Key::LeftArrow);
    }
    EXPECT_EQ(Slider("MusicVolume"), 80);
    EXPECT_EQ(Label("MusicVolumetext"), "80 %");
    EXPECT_FLOAT_EQ(Heard("MenuMusic"), 0.6f * 0.8f);
    EXPECT_FLOAT_EQ(Heard("GameMusic"), 0.6f * 0.8f);
    EXPECT_FLOAT_EQ(Heard("ButtonSFX"), Sound("ButtonSFX").volume);

    // The mouse drags the sound slider to its quarter mark.
    const platform::UiBox track = Object("SoundVolume").GetComponent<platform::UiRect>()->ScreenRect();
    const float y = track.Center().y;
    runtime_->Scripted()->Touch(track.max.x - 2.0f, y);
    runtime_->RunFrames(1);
    runtime_->Scripted()->Touch(track.min.x + track.Size().x * 0.25f, y);
    runtime_->RunFrames(1);
    runtime_->Scripted()->Release();
    runtime_->RunFrames(1);
    EXPECT_EQ(Slider("SoundVolume"), 25);
    EXPECT_EQ(Label("SoundVolumetext"), "25 %");
    EXPECT_FLOAT_EQ(Heard("ButtonSFX"), Sound("ButtonSFX").volume * 0.25f);
    EXPECT_FLOAT_EQ(Heard("MenuMusic"), 0.6f * 0.8f);

    Launch(true);
    EXPECT_EQ(Slider("MusicVolume"), 80);
    EXPECT_EQ(Slider("SoundVolume"), 25);
    EXPECT_EQ(Label("MusicVolumetext"), "80 %");
    EXPECT_EQ(Label("SoundVolumetext"), "25 %");
    EXPECT_FLOAT_EQ(Heard("MenuMusic"), 0.6f * 0.8f);
    EXPECT_FLOAT_EQ(Heard("CrashSFX"), Sound("CrashSFX").volume * 0.25f);
    // The power-up's halving of the game music is relative to the player's level.
    Sound("GameMusic").SetVolume(0.5f);
    EXPECT_FLOAT_EQ(Heard("GameMusic"), 0.5f * 0.8f);
}

TEST_F(VolumeTest, AStoredVolumeOutsideTheRangeIsTakenToItsNearerEnd) {
    Launch(true);
    runtime_->Settings().SetInt("musicVolume", 250);
    runtime_->Settings().SetInt("soundVolume", -3);
    Launch(true);
    EXPECT_EQ(Slider("MusicVolume"), 100);
    EXPECT_EQ(Slider("SoundVolume"), 0);
    EXPECT_FLOAT_EQ(Heard("MenuMusic"), 0.6f);
    EXPECT_FLOAT_EQ(Heard("ButtonSFX"), 0.0f);
}

} // namespace
