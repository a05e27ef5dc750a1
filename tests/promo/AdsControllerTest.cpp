// The ads controller in the real Game scene with the scripted ad service: its start-up talk
// with the service, the one-instance rule, and what each way a video can go does to the run,
// the time scale and the audio.

#include "promo/PromoFixture.h"

namespace {

using promo_test::PromoFixture;

// Launch must come first in every test here: the fixture starts no game by itself, and ads stays
// null until Launch has handed a scripted service to the runtime.
class AdsController : public PromoFixture {
protected:
    // Crashed once, the continue offer up, the watch control pressed.
    void CrashAndAskForAVideo() {
        StartFlying();
        CrashAhead();
        // CrashAhead also returns when the run is already over (menu mode 2) or after 120 frames,
        // so the offer has to be checked before its button is tapped.
        ASSERT_TRUE(Active("ContinueOffer"));
        ads->available = true;
        Tap("WatchButton");
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // to fire its events.
        ASSERT_EQ(ads->showCount, 1);
    }
};

TEST_F(AdsController, StartsTheServiceInOrderAndLogsOnlyTheEndOfTheId) {
    Launch();
    const std::vector<std::string> expected{"clientSide", "validate", "userId:" + ads->advertiserId,
                                            "init:7e1ca394"};
    // Comparing the whole list fixes the order and rules out extra calls. The user id has to be
    // set before init.
    EXPECT_EQ(ads->calls, expected);
    EXPECT_EQ(ads->Listener(), &Controller());
    EXPECT_TRUE(log.Contains("advertiser id ...7c15"));
    EXPECT_FALSE(log.Contains(ads->advertiserId));
    EXPECT_TRUE(Controller().gameObject().SurvivesSceneLoad());
}

TEST_F(AdsController, ALaterControllerRemovesItselfAndChangesNothing) {
    Launch();
    GoogleMobileAdsDemoScript* first = &Controller();
    // A copy, not a reference, since the service goes on adding to its own list.
    const auto callsBefore = ads->calls;
    platform::GameObject* copy = runtime->World().CreateObject("SecondAds");
    copy->AddComponent<GoogleMobileAdsDemoScript>();
    // Gives the copy time to start and be removed before it is looked up by name.
    Frames(2);
    EXPECT_EQ(runtime->World().Find("SecondAds"), nullptr);
    EXPECT_EQ(GoogleMobileAdsDemoScript::Instance.Get(), first);
    EXPECT_EQ(ads->Listener(), first);
    EXPECT_EQ(ads->calls, callsBefore) << "the copy ran no start-up of its own";
}

TEST_F(AdsController, AVideoWatchedToTheEndRevivesTheShip) {
    Launch();
    CrashAndAskForAVideo();
    ASSERT_TRUE(ads->Fire("opened"));
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(AudioPaused());
    // The offer's countdown stands still while the video is up.
    Frames(30 * 60);
    // 1800 frames have run, while 720 are enough for an unanswered offer to end the run in
    // WithNoVideoOnlyTheNoticeShows.
    EXPECT_TRUE(Active("ContinueOffer"));
    // The reward comes before the close: it sets the flag and swaps the offer for the resume
    // timer. The close then reads the flag, clears it and releases time and audio.
    ads->Play({"started", "ended", "rewarded"});
    EXPECT_TRUE(Controller().IsRewardedComplete());
    EXPECT_FALSE(Active("ContinueOffer"));
    EXPECT_TRUE(Active("ResumeTimer"));
    ads->Fire("closed");
    EXPECT_FALSE(Controller().IsRewardedComplete());
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(AudioPaused());
    Frames(5 * 60);
    // GameOvers counts the recorded "play crash" sounds, so it tells one game over from two, which
    // the panel alone could not.
    EXPECT_EQ(GameOvers(), 0);
    EXPECT_NE(MYSpawnManager::currMenuMode, 2);
    EXPECT_FALSE(Active("ResumeTimer"));
    EXPECT_TRUE(log.Contains("rewarded 1 Continue"));
}

TEST_F(AdsController, AVideoClosedEarlyEndsTheRunOnce) {
    Launch();
    CrashAndAskForAVideo();
    // No reward came, so the close finds the flag unset and ends the run within the call, before
    // another frame runs.
    ads->Play({"opened", "closed"});
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(AudioPaused());
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    // 1200 frames outlast the offer's countdown, which must not end the same run a second time.
    Frames(20 * 60);
    EXPECT_EQ(GameOvers(), 1);
    EXPECT_TRUE(Active("GameOverPanel"));
}

TEST_F(AdsController, ClosingUnderTheDialogOrThePosterKeepsTheGameHeld) {
    for (const char* holder : {"updateVersionInfo", "marketingCanvas"}) {
        Launch();
        CrashAndAskForAVideo();
        ads->Fire("opened");
        Object(holder).SetActive(true);
        // A close normally sets the time scale back to 1. Here the screen shown after "opened"
        // still holds the game, so time stays at 0 while the audio comes back.
        ads->Play({"rewarded", "closed"});
        EXPECT_EQ(TimeScale(), 0.0f) << holder;
        EXPECT_FALSE(AudioPaused()) << holder;
    }
}

TEST_F(AdsController, WithNoVideoOnlyTheNoticeShows) {
    Launch();
    StartFlying();
    CrashAhead();
    ads->available = false;
    Tap("WatchButton");
    EXPECT_EQ(ads->showCount, 0);
    EXPECT_TRUE(Active("videoNotAvailable"));
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(AudioPaused());
    // The notice closes by its own control; the offer counts on and ends the run.
    Tap("videoNotAvailable Close");
    EXPECT_FALSE(Active("videoNotAvailable"));
    EXPECT_TRUE(Active("ContinueOffer"));
    // 720 frames cover what is left of the countdown, which the notice neither stopped nor
    // restarted.
    Frames(12 * 60);
    EXPECT_EQ(GameOvers(), 1);
}

TEST_F(AdsController, ARewardAfterTheCloseStillContinuesAndHoldsTheFlag) {
    Launch();
    CrashAndAskForAVideo();
    ads->Play({"opened", "closed"});
    EXPECT_EQ(GameOvers(), 1);
    // The close has already ended the run, so this reward finds no close of its own to clear the
    // flag.
    ads->Fire("rewarded");
    EXPECT_TRUE(Controller().IsRewardedComplete()) << "set until the next close";
    // The next close sees the flag: no second game over, and the flag resets.
    ads->Fire("closed");
    EXPECT_FALSE(Controller().IsRewardedComplete());
    EXPECT_EQ(GameOvers(), 1);
}

TEST_F(AdsController, FailuresAndAvailabilityOnlyLog) {
    Launch();
    StartFlying();
    // Fired in mid-flight, where a wrong reaction would show as stopped time or a game over.
    ads->Play({"failed", "unavailable", "clicked"});
    EXPECT_TRUE(log.Contains("failed to show: 509 No ads to show", platform::LogLevel::Warning));
    EXPECT_TRUE(log.Contains("rewarded video available: false"));
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(Active("GameOverPanel"));
}

TEST_F(AdsController, TheApplicationPauseReachesTheService) {
    Launch();
    runtime->World().ApplicationPause(true);
    runtime->World().ApplicationPause(false);
    // With fewer than two calls, size() - 2 would wrap round to a huge unsigned index.
    ASSERT_GE(ads->calls.size(), 2u);
    EXPECT_EQ(ads->calls[ads->calls.size() - 2], "pause:1");
    EXPECT_EQ(ads->calls.back(), "pause:0");
}

TEST_F(AdsController, MoreGamesOpensTheDevelopersPage) {
    Launch();
    Controller().MoreGames();
    // Guards opened[0]. The fixture's opener records the address instead of starting a browser.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GoogleMobileAdsDemoScript::developerPage());
}

} // namespace
