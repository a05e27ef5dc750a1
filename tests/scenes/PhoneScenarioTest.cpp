// The game as a phone runs it, driven the way the phone drives it: the lifecycle events SDL
// reports there (the driver's "app" lines) and fingers one by one ("finger" lines).

#include "GameSceneFixture.h"

#include "BuildConfig.h"
#include "app/InputCommands.h"
#include "app/ScriptDriver.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScreen.h"
#include "platform/ui/UiSystem.h"
#include "promo/GoogleMobileAdsDemoScript.h"

#include <sstream>

namespace {

class PhoneScenarioTest : public GameSceneFixture {
protected:
    void Drive(const std::string& line) {
        ASSERT_TRUE(driver_->RunLine(line)) << line << ": " << out_.str();
    }
    // The driver records the log while it lives, as a script run does.
    bool Logged(const std::string& text) {
        out_.str("");
        driver_->RunLine("log");
        return out_.str().find(text) != std::string::npos;
    }
    void StartFlying() {
        Launch();
        driver_ = std::make_unique<ScriptDriver>(*runtime_, out_);
        AddInputCommands(*driver_, *runtime_->Scripted());
        StartSurvival();
        runtime_->RunFrames(kFirstCountdownFrames + 30);
        ASSERT_FALSE(Countdown().countDown);
    }
    void PhoneBack() {
        runtime_->Scripted()->Key(platform::Key::Back, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->Key(platform::Key::Back, false);
        runtime_->RunFrames(2);
    }
    glm::vec3 Ship() { return Object("Player").transform().Position(); }
    // Pixels of the on-screen joystick, pushed `dx` of its radius to the side.
    std::string JoystickPoint(float dx) {
        const platform::InputBackend& input = platform::Input::Backend();
        const glm::vec2 c = input.VirtualStickCentre();
        return std::to_string(c.x + dx * input.VirtualStickRadius()) + " " + std::to_string(c.y);
    }

    std::ostringstream out_;
    std::unique_ptr<ScriptDriver> driver_;
};

TEST_F(PhoneScenarioTest, ARunSentToTheBackgroundStaysPausedWhenItComesBack) {
    StartFlying();
    Drive("app background");
    runtime_->RunFrames(1);
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_TRUE(runtime_->Silent()->FocusPause());
    EXPECT_TRUE(Logged("app: going to the background"));
    const float z = Ship().z;
    runtime_->RunFrames(60);
    Drive("app foreground");
    runtime_->RunFrames(120);
    // The sound comes back; the run waits for the player, however long it is left.
    EXPECT_TRUE(Logged("app: back in the foreground"));
    EXPECT_FALSE(runtime_->Silent()->FocusPause());
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_EQ(Ship().z, z);
    Tap("ResumeButton");
    runtime_->RunFrames(4 * 60);
    EXPECT_GT(Ship().z, z);
}

TEST_F(PhoneScenarioTest, LowMemoryIsLoggedAndTheRunFliesOn) {
    StartFlying();
    const float z = Ship().z;
    Drive("app lowmemory");
    runtime_->RunFrames(30);
    EXPECT_TRUE(Logged("app: the system is low on memory"));
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_GT(Ship().z, z);
}

TEST_F(PhoneScenarioTest, AFingerOnTheJoystickSteersTheShipEitherWay) {
    StartFlying();
    ASSERT_GT(platform::Input::Backend().VirtualStickRadius(), 0.0f);
    const float start = Ship().x;
    Drive("finger down 3 " + JoystickPoint(0.9f));
    runtime_->RunFrames(40);
    const float right = Ship().x;
    Drive("finger move 3 " + JoystickPoint(-0.9f));
    runtime_->RunFrames(80);
    const float left = Ship().x;
    Drive("finger up 3 " + JoystickPoint(-0.9f));
    runtime_->RunFrames(2);
    EXPECT_GT(std::abs(right - start), 1.0f);
    // Pushed the other way it crosses back past where it started.
    EXPECT_LT((right - start) * (left - start), 0.0f) << start << " " << right << " " << left;
    EXPECT_EQ(platform::Input::touchCount(), 0);
}

// The game keeps multi-touch off: a second finger on the pause control while the first one
// steers is not a second touch, and neither pauses nor stops the steering.
TEST_F(PhoneScenarioTest, ASecondFingerIsIgnoredWithMultiTouchOff) {
    StartFlying();
    ASSERT_FALSE(platform::Input::multiTouchEnabled());
    const float start = Ship().x;
    Drive("finger down 1 " + JoystickPoint(0.9f));
    runtime_->RunFrames(10);
    const platform::UiRect* pause = Object("PauseButton").GetComponent<platform::UiRect>();
    ASSERT_NE(pause, nullptr);
    const glm::vec2 p = pause->ScreenRect().Center();
    Drive("finger down 2 " + std::to_string(p.x) + " " + std::to_string(p.y));
    runtime_->RunFrames(2);
    EXPECT_EQ(platform::Input::touchCount(), 1);
    Drive("finger up 2 " + std::to_string(p.x) + " " + std::to_string(p.y));
    runtime_->RunFrames(30);
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_GT(std::abs(Ship().x - start), 1.0f);
    Drive("finger up 1 " + JoystickPoint(0.9f));
}

// The words of a screen that is up, lower case, one string per label.
std::vector<std::string> WordsOf(platform::GameObject& screen) {
    std::vector<platform::Text*> texts;
    screen.GetComponentsInChildren<platform::Text>(texts);
    std::vector<std::string> words;
    for (const platform::Text* t : texts) {
        if (t->gameObject().ActiveInHierarchy()) {
            std::string w = t->text;
            std::transform(w.begin(), w.end(), w.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            words.push_back(w);
        }
    }
    return words;
}

// --phone: Help and the first run's hint speak of touch only, and there is no screenshot
// control to press; a desktop run keeps its keys and mouse in both.
TEST_F(PhoneScenarioTest, AsThePhoneBuildHelpAndTheHintSpeakOfTouchOnly) {
    const char* const desktopWords[] = {"mouse",    "arrow",   "wasd",      "f11",
                                        "escape",   "tab",     "return",    "space",
                                        "keyboard", "gamepad", "screenshot"};
    Launch(false, kWidth, kHeight, [](RuntimeOptions& o) { o.phone = true; });
    Tap("HelpButton");
    ASSERT_TRUE(Active("HelpPanel"));
    EXPECT_FALSE(Active("ScreenshotButton"));
    for (const std::string& w : WordsOf(Object("HelpPanel"))) {
        for (const char* desktop : desktopWords) {
            EXPECT_EQ(w.find(desktop), std::string::npos) << "\"" << desktop << "\" in: " << w;
        }
    }
    EXPECT_NE(Label("SteerHelp Text").find("thumb"), std::string::npos);
    Tap("HelpBackButton");
    StartSurvival();
    runtime_->RunFrames(30);
    EXPECT_EQ(Label("HintWords"), "Drag the joystick to steer");
    if (platform::build::kDesktop) {
        Launch();
        Tap("HelpButton");
        EXPECT_TRUE(Active("ScreenshotButton"));
        EXPECT_NE(Label("KeysHelp Text").find("Arrow keys"), std::string::npos);
    }
}

// Store links on a phone are often the store app's own addresses: the phone opens them for
// the store pages and the poster's link; the desktop opens only web addresses.
TEST_F(PhoneScenarioTest, APhoneOpensItsStoreAppsAddresses) {
    std::vector<std::string> opened;
    platform::Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        opened.clear();
        Launch(false, kWidth, kHeight, [&](RuntimeOptions& o) {
            o.phone = phone;
            o.storePage = "market://details?id=skyreach";
        });
        Tap("RateUsButton");
        auto* ads = GoogleMobileAdsDemoScript::Instance.Get();
        ASSERT_NE(ads, nullptr);
        ads->applinkURLAndroid = "itms-apps://itunes.apple.com/app/id1";
        Object("marketingCanvas").SetActive(true);
        Tap("posterImage");
        const std::vector<std::string> both{"market://details?id=skyreach",
                                            "itms-apps://itunes.apple.com/app/id1"};
        EXPECT_EQ(opened, phone ? both : std::vector<std::string>{});
    }
    platform::Device::SetUrlOpener({});
}

// --phone: the main menu has no Quit control and no keyboard focus outline. The phone's back
// button there asks "Leave Skyreach?": Stay (or Back again) keeps the game, Leave ends it.
TEST_F(PhoneScenarioTest, AsThePhoneBuildBackOnTheMainMenuAsksBeforeLeaving) {
    Launch(false, kWidth, kHeight, [](RuntimeOptions& o) { o.phone = true; });
    runtime_->RunFrames(2);
    EXPECT_FALSE(Active("QuitButton"));
    ASSERT_NE(platform::UiSystem::Current(), nullptr);
    EXPECT_FALSE(platform::UiSystem::Current()->FocusDrawn());
    PhoneBack();
    EXPECT_FALSE(Active("QuitConfirm"));
    ASSERT_TRUE(Active("LeaveConfirm"));
    EXPECT_EQ(Label("LeaveTitle"), "Leave Skyreach?");
    Tap("StayButton");
    EXPECT_FALSE(Active("LeaveConfirm"));
    EXPECT_TRUE(Active("MainMenuPanel"));
    PhoneBack();
    ASSERT_TRUE(Active("LeaveConfirm"));
    PhoneBack();
    EXPECT_FALSE(Active("LeaveConfirm")) << "back on the dialog is Stay";
    EXPECT_FALSE(runtime_->World().QuitRequested());
    PhoneBack();
    Tap("LeaveButton");
    EXPECT_TRUE(runtime_->World().QuitRequested());
    // On a desktop build the next launch without --phone has its Quit control and dialog.
    if (platform::build::kDesktop) {
        Launch();
        EXPECT_TRUE(Active("QuitButton"));
        PhoneBack();
        EXPECT_TRUE(Active("QuitConfirm"));
        EXPECT_FALSE(Active("LeaveConfirm"));
    }
}

// The back button on the continue offer does nothing: the bar goes on, the offer stays, and
// the run's continue is not thrown away by a stray press.
TEST_F(PhoneScenarioTest, BackOnTheContinueOfferLeavesItCounting) {
    Launch(false, kWidth, kHeight, [](RuntimeOptions& o) { o.phone = true; });
    StartSurvival();
    for (int i = 0; i < 60 * 120 && !Active("ContinueOffer"); ++i) {
        runtime_->RunFrames(1);
    }
    ASSERT_TRUE(Active("ContinueOffer"));
    const platform::UiImage* ring = Object("OfferRing").GetComponent<platform::UiImage>();
    const float before = ring->FillAmount();
    PhoneBack();
    runtime_->RunFrames(30);
    EXPECT_TRUE(Active("ContinueOffer"));
    EXPECT_FALSE(Active("LeaveConfirm"));
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_NE(MYSpawnManager::currMenuMode, 2);
    EXPECT_LT(ring->FillAmount(), before);
}

} // namespace
