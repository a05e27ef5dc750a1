// The shop, sharing and the game services in the real Game scene, pressed the way a player
// presses them. The desktop partners are the real ones, with the browser replaced by a
// recorder: sign-in is local, reports go to the settings file, the share sheet shares by
// opening an address.

#include "GameSceneFixture.h"

#include "BuildConfig.h"
#include "platform/device/Device.h"
#include "platform/gameservices/GameServices.h"
#include "platform/gameservices/desktop/GameServicesPanel.h"
#include "platform/gameservices/fake/RecordingGameServices.h"
#include "platform/log/Log.h"
#include "platform/share/desktop/DesktopShare.h"
#include "social/GameServiceIds.h"
#include "social/SharePicture.h"

namespace {

class SocialScenarioTest : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        platform::Device::SetCacheFolder((dir_ / "cache").string());
        platform::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        SharePicture::Forget();
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        platform::Device::SetUrlOpener(nullptr);
        platform::Device::SetCacheFolder("");
        SharePicture::Forget();
    }
    void LaunchWith(bool store, bool offline = false, bool noShareApp = false) {
        Launch(store, kWidth, kHeight, [&](RuntimeOptions& options) {
            options.offline = offline;
            options.noShareApp = noShareApp;
        });
    }
    void Seconds(float s) { runtime_->RunFrames(static_cast<int>(s * 60.0f)); }
    void Back() {
        runtime_->Scripted()->Key(platform::Key::Escape, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->Key(platform::Key::Escape, false);
        runtime_->RunFrames(2);
    }
    int Stored(const char* key) { return runtime_->Settings().GetInt(key); }
    long Logged(std::string_view text) const {
        const auto lines = log.Lines();
        return std::count_if(lines.begin(), lines.end(), [&](const platform::LogCapture::Line& l) {
            return l.text.find(text) != std::string::npos;
        });
    }
    std::string ShareAddress() const {
        return std::string(platform::build::kShareWebUrl) + platform::PercentEncode(kTestStorePage);
    }

    // In the order they were opened. No test clears it, so comparing the whole list also proves
    // that nothing else was opened since the start of the test.
    std::vector<std::string> opened;
    // Made with the fixture, before SetUp runs, so lines logged during a launch are caught too.
    platform::LogCapture log;
};

// From a fresh install: share from the Mine prompt, play Mine mode, pick ship 4 in the shop,
// fly a run with it, then open both game-service screens.
TEST_F(SocialScenarioTest, ShareUnlockMineAShipARunAndTheServiceScreens) {
    LaunchWith(true);
    Tap("PlayButton");
    Tap("MineButton");
    ASSERT_TRUE(Drawn("ShareFBCanvas")) << "Mine is locked on a fresh install";
    EXPECT_TRUE(Active("MineLock"));
    Tap("ShareFBButton");
    ASSERT_TRUE(Drawn("ShareSheetCanvas"));
    EXPECT_EQ(Label("ShareSheetTitle"), "Skyreach! Love this game!");
    EXPECT_EQ(Label("ShareSheetText"), kTestStorePage);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "cache" / "shared img.png"));
    Tap("ShareSheetShare");
    EXPECT_EQ(opened, std::vector<std::string>{ShareAddress()});
    EXPECT_FALSE(Drawn("ShareSheetCanvas"));
    EXPECT_EQ(Stored("unlockmine"), 2);
    EXPECT_EQ(Stored("minelevel"), 2);
    EXPECT_EQ(Stored("fbshare"), 2);
    runtime_->RunFrames(1);
    EXPECT_EQ(runtime_->World().FindAny("MineLock"), nullptr) << "the Mine lock is gone";
    EXPECT_FALSE(Active("FBCanvas"));

    // Mine mode now starts.
    Tap("MineButton");
    EXPECT_EQ(Spawn().currGameMode, MYSpawnManager::kModeMine);
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
    runtime_->RunFrames(kFirstCountdownFrames);
    Tap("PauseButton");
    Tap("PauseMenuButton");
    ASSERT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});

    // The shop: every ship is open now; ship 4 is picked and marked.
    Tap("ShopButton");
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"UnlockShip"});
    EXPECT_FALSE(Active("FBShipButton")) << "nothing left to unlock";
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(runtime_->World().FindAny("Item" + std::to_string(i))->transform().FindChild("Lock"),
                  nullptr);
    }
    EXPECT_TRUE(Active("ShopCamera")) << "the ships turn live while the shop is up";
    Tap("Item4");
    EXPECT_EQ(Stored("currentlySelectedIndex"), 4);
    EXPECT_TRUE(Active("Right4"));
    EXPECT_FALSE(Active("Right0"));
    Tap("ShopBackButton");
    EXPECT_FALSE(Active("ShopCamera"));
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});

    // The next run flies ship 4.
    StartSurvival();
    EXPECT_EQ(Spawn().playerShipIndex, 4);
    MYPlayerScript* ship = Object("Player").GetComponent<MYPlayerScript>();
    ASSERT_NE(ship->currentShipModel.Get(), nullptr);
    EXPECT_NE(ship->currentShipModel->transform().FindChild("Orb"), nullptr)
        << "ship 4 is the Orb";
    MYSpawnManager::currScoreInt = 140;
    Spawn().SetHighScores();
    EXPECT_EQ(Stored("survivalHigh"), 140);
    Tap("GameOverMenuButton");

    // The boards hold the run's best; the achievements show what it earned.
    Tap("LeaderboardsButton");
    ASSERT_TRUE(Drawn("GameServicesCanvas"));
    EXPECT_FALSE(Active("LeaderboardsButton")) << "no menu button shows through the screen";
    EXPECT_TRUE(Active("BoardsView"));
    EXPECT_EQ(Label("BoardTitle0"), "Survival");
    EXPECT_EQ(Label("BoardList0").rfind("1.  140   ", 0), 0u) << Label("BoardList0");
    Tap("ServicesBackButton");
    EXPECT_FALSE(Drawn("GameServicesCanvas"));
    Tap("AchievementsButton");
    ASSERT_TRUE(Drawn("GameServicesCanvas"));
    EXPECT_TRUE(Active("AchievementsView"));
    EXPECT_EQ(Label("ServicesTitle"), "Achievements");
    const auto& states =
        Object("GameServicesCanvas").GetComponent<platform::GameServicesPanel>()->achievementStates;
    auto state = [&](size_t row) { return states.at(row)->text; };
    EXPECT_EQ(state(0).rfind("Unlocked ", 0), 0u) << "first finished run: " << state(0);
    EXPECT_EQ(state(1).rfind("Unlocked ", 0), 0u) << "Survival 140: " << state(1);
    EXPECT_EQ(state(2), "Locked");
    EXPECT_FALSE(Active("AchievementsButton"));
    Back();
    EXPECT_FALSE(Drawn("GameServicesCanvas")) << "Escape closes the screen as its Back does";
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});
    EXPECT_TRUE(Active("AchievementsButton"));
}

// Every label the shop shows, in drawing order.
std::vector<std::string> ShopWords(platform::GameObject& shop) {
    std::vector<platform::Text*> texts;
    shop.GetComponentsInChildren<platform::Text>(texts);
    std::vector<std::string> words;
    for (const platform::Text* t : texts) {
        if (t->gameObject().ActiveInHierarchy() && !t->text.empty()) {
            words.push_back(t->text);
        }
    }
    return words;
}

// No run earns points, so the shop prices nothing: a locked ship says how it is unlocked,
// and a tap on it opens the share prompt of the shop's own share control.
TEST_F(SocialScenarioTest, LockedShipsOfferTheShareAndNoPrice) {
    LaunchWith(false);
    Tap("ShopButton");
    const auto words = ShopWords(Object("UnlockShip"));
    EXPECT_EQ(std::count(words.begin(), words.end(), "Share to unlock"), 7);
    for (const std::string& w : words) {
        EXPECT_EQ(w.find("points"), std::string::npos) << w;
        EXPECT_NE(w, "Free");
    }
    Tap("Item3");
    EXPECT_TRUE(Drawn("FBShipCanvas")) << "the locked ship opens the ship share prompt";
    EXPECT_EQ(Stored("currentlySelectedIndex"), 0) << "the share gate still holds";
    EXPECT_TRUE(Active("Right0"));
    Tap("ShareShipButton");
    Tap("ShareSheetShare");
    ASSERT_EQ(Stored("fbshare"), 2);
    runtime_->RunFrames(1);

    EXPECT_TRUE(ShopWords(Object("UnlockShip")) ==
                (std::vector<std::string>{"Ship shop", "Dart", "Twin", "Manta", "Needle", "Orb",
                                          "Hammer", "Raven", "Comet", "Back"}))
        << "after the unlock: no lock, no price, no share control";
    Tap("Item3");
    EXPECT_FALSE(Active("FBCanvas2"));
    EXPECT_EQ(Stored("currentlySelectedIndex"), 3);
    EXPECT_TRUE(Active("Right3"));
}

// Offline, neither screen can open: each press tries to sign in again and says why nothing
// opened, and the notice's OK (or the back key) closes it.
TEST_F(SocialScenarioTest, SignedOutTheScreensSayTheServicesAreNotAvailable) {
    LaunchWith(false, true);
    Seconds(1.2f);
    EXPECT_EQ(Logged("Player Not Connected"), 1);
    for (const char* control : {"LeaderboardsButton", "AchievementsButton"}) {
        SCOPED_TRACE(control);
        const int attempts = Logged("Player Not Connected");
        Tap(control);
        EXPECT_FALSE(Drawn("GameServicesCanvas"));
        ASSERT_TRUE(Active("ServicesNotice"));
        EXPECT_EQ(Label("ServicesNoticeTitle"), "Game services are not available");
        Seconds(1.2f);
        EXPECT_EQ(Logged("Player Not Connected"), attempts + 1) << "sign-in is tried again";
        Tap("ServicesNoticeButton");
        EXPECT_FALSE(Active("ServicesNotice"));
    }
    Tap("LeaderboardsButton");
    Back();
    EXPECT_FALSE(Active("ServicesNotice"));
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"MainMenuPanel"});
}

// Only a strictly better score is a new best and goes to the board.
TEST_F(SocialScenarioTest, ANewBestIsPostedThroughGamePlayGlobalAnEqualOneIsNot) {
    // The recorder takes the place of the desktop services for this test. The stored best of 57
    // makes the first pass the equal case and the second, 58, better by one. Calls are cleared on
    // each pass so that a post is counted for the right score.
    LaunchWith(false);
    platform::RecordingGameServices recording;
    platform::GameServices* desktop = platform::GameServices::Current();
    platform::GameServices::SetCurrent(&recording);
    runtime_->Settings().SetInt("survivalHigh", 57);
    for (const int score : {57, 58}) {
        SCOPED_TRACE(score);
        recording.calls.clear();
        Spawn().currGameMode = MYSpawnManager::kModeSurvival;
        MYSpawnManager::currScoreInt = score;
        Spawn().SetHighScores();
        const auto posts = recording.CallsStartingWith("score");
        if (score == 57) {
            EXPECT_TRUE(posts.empty());
        } else {
            EXPECT_EQ(posts, std::vector<std::string>{std::string("score ") +
                                                      GameServiceIds::leaderboard_survival_mode + " 58"});
        }
    }
    // The recorder is a local object, so the desktop services must be current again before it goes
    // out of scope, or teardown could reach a dead pointer.
    platform::GameServices::SetCurrent(desktop);
}

// The boards keep the player's bests: 60 after 90 is no new best. A relaunch lists them
// from the settings file, the best first.
TEST_F(SocialScenarioTest, TheBoardsListTheBestsAfterARelaunch) {
    LaunchWith(true);
    Seconds(1.2f);
    for (const int score : {30, 90, 60}) {
        runtime_->World().SendMessage(Object("GamePlayGlobal"), "PostProHigh", score);
    }
    LaunchWith(true);
    Seconds(1.2f);
    Tap("LeaderboardsButton");
    ASSERT_TRUE(Drawn("GameServicesCanvas"));
    EXPECT_EQ(Label("ServicesTitle"), "Your best scores");
    EXPECT_EQ(Label("BoardTitle1"), "Pro");
    const std::string list = Label("BoardList1");
    EXPECT_EQ(list.rfind("1.  90   ", 0), 0u) << list;
    EXPECT_NE(list.find("\n2.  30   "), std::string::npos) << list;
    EXPECT_EQ(list.find("60"), std::string::npos) << list;
    EXPECT_EQ(Label("BoardList0"), "No scores reported yet");
}

// Each opening of the boards posts the stored bests again, as a phone client must; the board
// still lists one run's 42 once.
TEST_F(SocialScenarioTest, VisitingTheBoardsAgainRepeatsNoScore) {
    LaunchWith(true);
    Seconds(1.2f);
    StartSurvival();
    MYSpawnManager::currScoreInt = 42;
    Spawn().SetHighScores();
    Tap("GameOverMenuButton");
    for (int visit = 1; visit <= 3; ++visit) {
        Tap("LeaderboardsButton");
        ASSERT_TRUE(Drawn("GameServicesCanvas"));
        Tap("ServicesBackButton");
    }
    Tap("LeaderboardsButton");
    EXPECT_EQ(Label("BoardTitle0"), "Survival");
    const std::string list = Label("BoardList0");
    EXPECT_EQ(list.rfind("1.  42   ", 0), 0u) << list;
    EXPECT_EQ(list.find('\n'), std::string::npos) << "one row: " << list;
}

// Starts from the ship prompt in the shop, where two layers lie under the dialog. Closing it must
// bring back both the prompt and the shop, yet not the main menu that the shop covers.
TEST_F(SocialScenarioTest, WithoutTheShareAppTheDialogAsksForIt) {
    LaunchWith(false, false, true);
    Tap("ShopButton");
    Tap("FBShipButton");
    ASSERT_TRUE(Drawn("FBShipCanvas"));
    Tap("ShareShipButton");
    ASSERT_TRUE(Drawn("DialogCanvas"));
    EXPECT_FALSE(Drawn("ShareSheetCanvas"));
    EXPECT_FALSE(Active("FBBackButton")) << "the prompt's Back does not show through the dialog";
    EXPECT_FALSE(Active("ShopCamera"));
    EXPECT_EQ(Label("DialogTitle"), "Facebook");
    EXPECT_EQ(Label("DialogMessage"), "You don't have installed facebook,Install facebook and share!");
    EXPECT_EQ(Label("DialogButton Label"), "Ok");
    // The picture is written even though there is no app to share it with.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "cache" / "shared img.png"));
    Tap("DialogButton");
    EXPECT_FALSE(Drawn("DialogCanvas"));
    EXPECT_TRUE(Active("FBBackButton")) << "the prompt and the shop come back under it";
    EXPECT_TRUE(Active("ShopCamera"));
    EXPECT_FALSE(Active("MainMenuPanel")) << "and the shop still covers the main menu";
    EXPECT_TRUE(log.Contains("OK Button pressed"));
    EXPECT_EQ(Stored("fbshare"), 0);
    EXPECT_TRUE(opened.empty());
}

// Refuses twice in one launch, first with the sheet's Cancel and then with Escape. The first
// refusal must leave the prompt usable, because the second opens the sheet from it again.
TEST_F(SocialScenarioTest, CancelOrBackOnTheShareSheetUnlocksNothing) {
    LaunchWith(false);
    Tap("PlayButton");
    Tap("MineButton");
    Tap("ShareFBButton");
    ASSERT_TRUE(Drawn("ShareSheetCanvas"));
    EXPECT_FALSE(Active("BackShareButton")) << "the prompt's Back does not show through the sheet";
    EXPECT_FALSE(Active("MineButton"));
    Tap("ShareSheetCancel");
    EXPECT_TRUE(Active("BackShareButton"));
    EXPECT_FALSE(Drawn("ShareSheetCanvas"));
    Tap("ShareFBButton");
    ASSERT_TRUE(Drawn("ShareSheetCanvas"));
    Back();
    EXPECT_FALSE(Drawn("ShareSheetCanvas"));
    EXPECT_TRUE(Drawn("ShareFBCanvas")) << "the prompt still offers the share";
    EXPECT_TRUE(log.Contains("Share result: NotShared, selected app: "));
    EXPECT_EQ(Stored("fbshare"), 0);
    EXPECT_TRUE(opened.empty());
}

// A build without store pages shows no control that would open one, and the shared text has
// no store line; the share unlocks all the same.
TEST_F(SocialScenarioTest, WithoutStorePagesNothingOffersThem) {
    struct Case {
        const char* store;
        const char* developer;
    };
    for (const Case c : {Case{"", ""}, Case{kTestStorePage, ""}, Case{"", kTestDeveloperPage}}) {
        SCOPED_TRACE(std::string("store \"") + c.store + "\" developer \"" + c.developer + "\"");
        Launch(false, kWidth, kHeight, [&](RuntimeOptions& options) {
            options.storePage = c.store;
            options.developerPage = c.developer;
        });
        runtime_->RunFrames(1);
        EXPECT_EQ(Active("RateUsButton"), *c.store != '\0');
        EXPECT_EQ(Active("MoreGamesButton"), *c.developer != '\0');
    }
    Tap("PlayButton");
    Tap("MineButton");
    Tap("ShareFBButton");
    ASSERT_TRUE(Drawn("ShareSheetCanvas"));
    EXPECT_EQ(Label("ShareSheetText"), "");
    Tap("ShareSheetShare");
    EXPECT_EQ(Stored("fbshare"), 2);
    EXPECT_EQ(opened, std::vector<std::string>{platform::build::kShareWebUrl})
        << "the web share address with no link after it";
}

// Rate us opens the store page; More games goes through the ads controller to the maker's page.
TEST_F(SocialScenarioTest, StoreControlsOpenTheirPages) {
    LaunchWith(false);
    Tap("RateUsButton");
    Tap("MoreGamesButton");
    EXPECT_EQ(opened, (std::vector<std::string>{kTestStorePage, kTestDeveloperPage}));
    EXPECT_FALSE(log.Contains("no ads controller"));
}

} // namespace
