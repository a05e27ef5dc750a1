// The continue offer, its video and the resume countdown while the game is not in front: a
// window switch or a phone call must not cost the player the run's one continue. The bar,
// the video and the countdown stand still while the game is away and go on from where they
// stood when it comes back; in front, their timings are those of a run that never left.

#include "app/ScriptDriver.h"
#include "platform/ads/desktop/DesktopAds.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "promo/PromoFixture.h"

#include <sstream>

namespace {

using promo_test::LaunchSetup;
using promo_test::PromoFixture;

// Each way the game leaves the front, and how it comes back.
struct Away {
    const char* leave;
    const char* back;
};
const Away kAways[] = {{"focus lost", "focus gained"}, {"app background", "app foreground"}};

class ContinueAway : public PromoFixture {
protected:
    // A run crashed into its continue offer, with the built-in video or the scripted service.
    void CrashIntoTheOffer(bool builtInVideo) {
        LaunchSetup setup;
        setup.builtInVideo = builtInVideo;
        Launch(setup);
        driver_ = std::make_unique<ScriptDriver>(*runtime, out_);
        Drive("ads available 1");
        StartFlying();
        CrashAhead();
        ASSERT_TRUE(Active("ContinueOffer"));
    }
    void Drive(const std::string& line) {
        ASSERT_TRUE(driver_->RunLine(line)) << line << ": " << out_.str();
    }
    float Fill() { return Object("OfferRing").GetComponent<platform::UiImage>()->FillAmount(); }
    std::string Count() { return Object("ResumeCount").GetComponent<platform::Text>()->text; }
    float ShipZ() { return Object("Player").transform().Position().z; }
    platform::RewardedVideoOverlay* Video() {
        return static_cast<platform::DesktopAds*>(platform::Ads::Current())->Playing();
    }

    std::ostringstream out_;
    std::unique_ptr<ScriptDriver> driver_;
};

TEST_F(ContinueAway, TheOfferBarHoldsWhileTheGameIsAwayAndRunsOnAtItsOwnPace) {
    CrashIntoTheOffer(true);
    for (const Away& away : kAways) {
        SCOPED_TRACE(away.leave);
        Frames(60);
        const float before = Fill();
        ASSERT_LT(before, 1.0f);
        Drive(away.leave);
        Frames(15 * 60);
        EXPECT_TRUE(Active("ContinueOffer"));
        EXPECT_FALSE(Active("PausePanel"));
        EXPECT_EQ(Fill(), before);
        EXPECT_EQ(GameOvers(), 0);
        Drive(away.back);
        // 0.005 every 0.05 s, as if the game had never left.
        Frames(60);
        EXPECT_NEAR(Fill(), before - 0.1f, 0.011f);
    }
    // What is left of the bar still ends the run in front.
    EXPECT_TRUE(FramesUntil([this] { return GameOvers() == 1; }, 10 * 60));
    EXPECT_FALSE(Active("ContinueOffer"));
}

// The video stands still while the game is away, so its reward and the resume countdown
// that follows never run behind the player's back.
TEST_F(ContinueAway, TheVideoHoldsWhileTheGameIsAwayAndPaysOutWhenItComesBack) {
    CrashIntoTheOffer(true);
    Tap("WatchButton");
    ASSERT_NE(Video(), nullptr);
    Frames(60);
    const float elapsed = Video()->Elapsed();
    Drive("app background");
    Frames(20 * 60);
    ASSERT_NE(Video(), nullptr);
    EXPECT_EQ(Video()->Elapsed(), elapsed);
    EXPECT_EQ(GameOvers(), 0);
    Drive("app foreground");
    EXPECT_TRUE(FramesUntil([this] { return Video() == nullptr; }, 6 * 60));
    EXPECT_TRUE(Active("ResumeTimer"));
    Frames(4 * 60 + 10);
    const float z = ShipZ();
    Frames(30);
    EXPECT_GT(ShipZ(), z);
    EXPECT_EQ(GameOvers(), 0);
}

// On screen when the game leaves, the countdown pauses the run as flight does; the pause
// menu's Resume goes on from the number it stood at.
TEST_F(ContinueAway, TheResumeCountdownOnScreenPausesAndGoesOnFromWhereItStood) {
    CrashIntoTheOffer(false);
    Tap("WatchButton");
    Drive("ads event opened");
    Drive("ads event rewarded");
    Drive("ads event closed");
    Frames(90);
    ASSERT_EQ(Count(), "3");
    Drive("focus lost");
    Frames(10 * 60);
    Drive("focus gained");
    Frames(60);
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_EQ(Count(), "3");
    Tap("ResumeButton");
    Frames(60);
    EXPECT_EQ(Count(), "2");
    EXPECT_TRUE(Active("ResumeTimer"));
}

// A service that reports its reward while the game is away (a phone's video finishing as the
// player takes a call): the countdown comes up held and runs once the game is back.
TEST_F(ContinueAway, ACountdownStartedWhileAwayWaitsForTheGame) {
    CrashIntoTheOffer(false);
    Tap("WatchButton");
    Drive("ads event opened");
    Drive("app background");
    Drive("ads event rewarded");
    Drive("ads event closed");
    Frames(10 * 60);
    EXPECT_TRUE(Active("ResumeTimer"));
    EXPECT_EQ(Count(), "4");
    const float z = ShipZ();
    Drive("app foreground");
    Frames(60 + 10);
    EXPECT_EQ(Count(), "3");
    Frames(3 * 60 + 30);
    EXPECT_FALSE(Active("ResumeTimer"));
    EXPECT_GT(ShipZ(), z);
}

} // namespace
