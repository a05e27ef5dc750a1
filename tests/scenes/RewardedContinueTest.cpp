// The continue offer in the real Game scene with the game's own built-in video: a crash, the
// video watched to the end, the run flying on and ending at the next crash; and the video
// closed early, by its control or by Escape, ending the run at once; the track laid ahead of
// the video's flight.

#include "platform/ads/desktop/DesktopAds.h"
#include "promo/PromoFixture.h"

#include <algorithm>

namespace {

using promo_test::LaunchSetup;
using promo_test::PromoFixture;

class RewardedContinue : public PromoFixture {
protected:
    void SetUp() override {
        LaunchSetup setup;
        setup.builtInVideo = true;
        Launch(setup);
        StartFlying();
        CrashAhead();
        ASSERT_TRUE(Active("ContinueOffer"));
        Tap("WatchButton");
        ASSERT_NE(Video(), nullptr) << "the video is ready a moment after start-up";
    }
    platform::RewardedVideoOverlay* Video() {
        return static_cast<platform::DesktopAds*>(platform::Ads::Current())->Playing();
    }
    float ShipZ() { return Object("Player").transform().Position().z; }
    // Where the laid track ends: the far end of the farthest piece of the run.
    float TrackEnd() {
        float end = -1e9f;
        for (const auto& piece : Object("GamePlay").GetComponent<MYSpawnManager>()->tunnelList) {
            if (piece) {
                end =
                    std::max(end, piece->transform().Position().z + MYSpawnManager::kPieceSpacing);
            }
        }
        return end;
    }
};

TEST_F(RewardedContinue, WatchedToTheEndTheRunFliesOnUntilTheNextCrash) {
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(AudioPaused());
    Frames(3 * 60);
    EXPECT_NE(Video(), nullptr);
    EXPECT_TRUE(Active("ContinueOffer")) << "the offer waits under the video";
    // The video covers the game's interface: a press where the offer's decline control lies
    // does not reach it.
    Tap("DeclineButton");
    EXPECT_NE(MYSpawnManager::currMenuMode, 2);
    Frames(3 * 60 + 10);
    EXPECT_EQ(Video(), nullptr);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(AudioPaused());
    EXPECT_FALSE(Active("ContinueOffer"));
    EXPECT_TRUE(log.Contains("rewarded 1 Continue"));
    // The resume countdown, then flight.
    Frames(5 * 60);
    const float z = ShipZ();
    Frames(60);
    EXPECT_GT(ShipZ(), z + 5.0f);
    EXPECT_EQ(GameOvers(), 0);
    // One continue per run: the next crash ends it.
    CrashAhead();
    EXPECT_FALSE(Active("ContinueOffer"));
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    EXPECT_EQ(GameOvers(), 1);
}

TEST_F(RewardedContinue, ClosedEarlyTheRunEnds) {
    Frames(2 * 60);
    Tap("Close");
    EXPECT_EQ(Video(), nullptr);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(AudioPaused());
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    Frames(60);
    EXPECT_TRUE(Active("GameOverPanel"));
    EXPECT_EQ(GameOvers(), 1);
}

TEST_F(RewardedContinue, EscapeClosesTheVideoEarly) {
    Frames(30);
    runtime->Scripted()->Key(platform::Key::Escape, true);
    Frames(1);
    runtime->Scripted()->Key(platform::Key::Escape, false);
    Frames(1);
    EXPECT_EQ(Video(), nullptr);
    EXPECT_EQ(MYSpawnManager::currMenuMode, 2);
    EXPECT_EQ(GameOvers(), 1);
}

// The video flies its camera six seconds down the track from where the run stopped; the
// track is laid ahead of that camera as a run lays it ahead of the ship, so its last second
// still looks down a tunnel, not into the empty dark.
TEST_F(RewardedContinue, TheTrackStillFillsTheViewInTheVideosLastSecond) {
    // At 90 % fog the far end of the view; nearer than that an end of the track shows.
    constexpr float kViewDepth = 190.0f;
    const platform::GameObject& flight = Object("RewardedVideo Flight");
    float shortest = 1e9f;
    while (Video() != nullptr &&
           Video()->Elapsed() < platform::RewardedVideoOverlay::kSeconds - 0.05f) {
        Frames(1);
        shortest = std::min(shortest, TrackEnd() - flight.transform().Position().z);
    }
    ASSERT_NE(Video(), nullptr);
    EXPECT_GE(shortest, kViewDepth);
    // The run goes on over the same track once the countdown is over.
    Frames(6 * 60);
    EXPECT_EQ(Video(), nullptr);
    EXPECT_EQ(GameOvers(), 0);
    EXPECT_FALSE(Active("ResumeTimer"));
}

} // namespace
