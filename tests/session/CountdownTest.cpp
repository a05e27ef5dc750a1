// The run-start countdown and the tutorial hint: 6 seconds with the hint phase on the first
// run after the scene loads, 3.5 seconds on every later one; the ready and go panels; the
// hint's rest spot and its path.

#include "SessionFixture.h"
#include "common/CaseName.h"

#include "platform/ui/PanelManager.h"
#include "session/MYMultiPlatForm.h"

#include <cmath>

namespace {

using session_testing::SessionFixture;
using Strings = std::vector<std::string>;

class CountdownTest : public SessionFixture {
protected:
    // Game seconds since the countdown was armed, and the first time each condition held.
    struct Timeline {
        float readyAt = -1.0f;
        float goAt = -1.0f;
        float hintAt = -1.0f;
        float endAt = -1.0f;
        std::vector<float> readyGoPlays; // when the ready/go sound was started
    };
    // The sounds stay recorded for the test to take.
    Timeline RunAndWatch() {
        Timeline line;
        const double start = world->GetClock().GameTime();
        size_t seen = audio.Recorded().size();
        for (int i = 0; i < 600 && line.endAt < 0.0f; ++i) {
            world->Frame(kFrame);
            const float t = static_cast<float>(world->GetClock().GameTime() - start);
            if (line.readyAt < 0.0f && Shown("ReadyMenu")) {
                line.readyAt = t;
            }
            if (line.goAt < 0.0f && Shown("GoMenu")) {
                line.goAt = t;
            }
            if (line.hintAt < 0.0f && Hint().startAnimating) {
                line.hintAt = t;
            }
            if (!Countdown().countDown) {
                line.endAt = t;
            }
            const std::vector<std::string>& sounds = audio.Recorded();
            for (; seen < sounds.size(); ++seen) {
                if (sounds[seen] == "play ready_go") {
                    line.readyGoPlays.push_back(t);
                }
            }
        }
        return line;
    }
};

TEST_F(CountdownTest, FirstRunTakesSixSecondsWithTheHintThenThreeAndAHalf) {
    Build();
    Controller().SurvivalMode();
    const Timeline first = RunAndWatch();
    EXPECT_NEAR(first.endAt, 6.0f, 2 * kFrame);
    EXPECT_NEAR(first.readyAt, 3.7f, 2 * kFrame);
    EXPECT_NEAR(first.goAt, 5.0f, 2 * kFrame);
    EXPECT_NEAR(first.hintAt, 0.0f, 2 * kFrame) << "the hint plays from the first frame";
    EXPECT_FALSE(Shown("ReadyMenu"));
    EXPECT_FALSE(Shown("GoMenu")) << "the current panel is dismissed at the end";
    EXPECT_TRUE(Sound("Game").isPlaying());
    EXPECT_FALSE(MyCountDown::help);
    EXPECT_FLOAT_EQ(Countdown().StartTimer(), 2.5f);

    Frames(300); // the hint has parked by now
    Controller().SetHighScores();
    Controller().Restart();
    const Timeline second = RunAndWatch();
    EXPECT_NEAR(second.endAt, 3.5f, 2 * kFrame);
    EXPECT_NEAR(second.readyAt, 1.2f, 2 * kFrame);
    EXPECT_NEAR(second.goAt, 2.5f, 2 * kFrame);
    EXPECT_LT(second.hintAt, 0.0f) << "no hint phase on later runs";
}

TEST_F(CountdownTest, ARearmedHelpFlagDoesNotBringTheHintPhaseBack) {
    Build();
    Controller().SurvivalMode();
    RunAndWatch();
    Controller().StopGame();
    ASSERT_TRUE(MyCountDown::help);
    Controller().MainMenu_Click();
    Controller().PlayClick();
    Controller().SurvivalMode();
    EXPECT_NEAR(RunAndWatch().endAt, 3.5f, 2 * kFrame);
}

TEST_F(CountdownTest, TheSoundsFollowTheSwitches) {
    struct Case {
        const char* music;
        const char* sfx;
        bool shipStart;
        bool readyGo;
        bool gameMusic;
    };
    for (const Case& c :
         {Case{"True", "True", true, true, true}, Case{"True", "False", false, false, true},
          Case{"False", "True", true, true, false}}) {
        store.SetString("MenuMusicB", c.music);
        store.SetString("SoundEffectsB", c.sfx);
        Build();
        TakeSounds();
        Controller().Restart();
        const Timeline line = RunAndWatch();
        int shipStarts = 0;
        for (const std::string& s : TakeSounds()) {
            shipStarts += s == "play ship_start" ? 1 : 0;
        }
        EXPECT_EQ(shipStarts, c.shipStart ? 1 : 0) << c.music << c.sfx;
        // Played once, at the end of the 2.5 .. 3.7 s window with the ready panel, not
        // restarted on each of its frames (an audible stutter).
        if (c.readyGo) {
            ASSERT_EQ(line.readyGoPlays.size(), 1u) << c.music << c.sfx;
            EXPECT_NEAR(line.readyGoPlays[0], line.readyAt, 0.5f * kFrame) << c.music << c.sfx;
        } else {
            EXPECT_EQ(line.readyGoPlays.size(), 0u) << c.music << c.sfx;
        }
        EXPECT_EQ(Sound("Game").isPlaying(), c.gameMusic) << c.music << c.sfx;
        EXPECT_FALSE(Sound("Menu").isPlaying()) << "the menu music stops regardless";
    }
}

TEST_F(CountdownTest, PauseHoldsTheCountdownAndTheHint) {
    Build();
    Controller().SurvivalMode();
    Frames(60);
    const float timer = Countdown().StartTimer();
    const glm::vec3 hintAt = Hint().transform().LocalPosition();
    Controller().Pause();
    Frames(600);
    EXPECT_TRUE(Countdown().countDown);
    EXPECT_FLOAT_EQ(Countdown().StartTimer(), timer);
    EXPECT_EQ(Hint().transform().LocalPosition(), hintAt);
    Controller().Resume();
    EXPECT_NEAR(RunAndWatch().endAt, 6.0f - timer, 2 * kFrame);
}

// Paused inside the ready/go window (2.5 to 3.7 s) the countdown does nothing: the pause
// menu's music keeps playing and ready/go is not restarted on each paused frame.
TEST_F(CountdownTest, PauseInTheReadyGoWindowKeepsThePauseMenusMusic) {
    store.SetString("MenuMusicB", "True");
    store.SetString("SoundEffectsB", "True");
    Build();
    Controller().SurvivalMode();
    Frames(180); // 3 s: in the window
    ASSERT_GT(Countdown().StartTimer(), MyCountDown::kHintEnd);
    ASSERT_LT(Countdown().StartTimer(), MyCountDown::kReadyAt);
    Controller().Pause();
    TakeSounds();
    Frames(120);
    EXPECT_TRUE(Sound("Menu").isPlaying());
    EXPECT_EQ(TakeSounds(), Strings{});
}

TEST_F(CountdownTest, ReadyAndGoDisplaysGetTheirScaleBack) {
    Build();
    Object("ReadyMenu").transform().SetLocalScale({0.3f, 0.3f, 1.0f});
    Controller().SurvivalMode();
    RunAndWatch();
    EXPECT_EQ(Object("ReadyMenu").transform().LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(Object("GoMenu").transform().LocalScale(), glm::vec3(1.0f));
}

struct RestCase {
    bool left;
    int32_t deviceOffset;
    float x;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RestCase& c, std::ostream* out) {
    *out << "left " << skyreach_test::Shown(c.left) << ", "
         << "deviceOffset " << skyreach_test::Shown(c.deviceOffset) << ", "
         << "x " << skyreach_test::Shown(c.x);
}

class HintRest : public SessionFixture, public ::testing::WithParamInterface<RestCase> {};

TEST_P(HintRest, RestsAtTheJoystickSpot) {
    const RestCase& c = GetParam();
    store.SetString("controllerLeft", c.left ? "true" : "false");
    MYMultiPlatForm::DeviceOffset = c.deviceOffset;
    Build();
    EXPECT_EQ(MYTutorialAnm::Instance.Get(), &Hint());
    // The scene's hint starts before the controller has read the side; the first
    // countdown places it again, on the stored side, before its first step.
    Controller().Restart();
    Frames(2); // the countdown arms the animation in the first, the hint moves in the second
    EXPECT_FLOAT_EQ(Hint().initialPosX, c.x);
    EXPECT_FLOAT_EQ(Hint().initialPosY, -50.0f);
    EXPECT_TRUE(Hint().startAnimating);
    const glm::vec3 moved = Hint().transform().LocalPosition();
    EXPECT_NEAR(moved.x, c.x - 70.0f * kFrame, 1e-3f) << "the first drag goes left";
    EXPECT_FLOAT_EQ(moved.y, -50.0f);

    Hint().LeftRightPosition();
    EXPECT_FALSE(Hint().startAnimating);
    EXPECT_EQ(Hint().transform().LocalPosition(), glm::vec3(c.x, -50.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Sides, HintRest,
                         ::testing::Values(RestCase{true, 44, -129.0f}, RestCase{false, 44, 129.0f},
                                           RestCase{false, 0, 85.0f}, RestCase{true, 83, -168.0f}));

TEST_F(CountdownTest, TheHintDragsSnapsBackAndParks) {
    Build();
    MYTutorialAnm& hint = Hint();
    const glm::vec3 rest = hint.transform().LocalPosition();
    hint.startAnimating = true;
    // Samples at the ends of the drags: left 0.6 s, right 1.1 s, down-left 0.5 s, up 1 s
    // (70 units a second each). The frame that reaches a window's start already moves by
    // that window's rule, so each end is within a couple of frames' motion.
    struct Sample {
        int frames; // since the start
        float dx;
        float dy;
    };
    int done = 0;
    for (const Sample& s :
         {Sample{36, -42.0f, 0.0f}, Sample{102, 35.0f, 0.0f}, Sample{132, 0.0f, -35.0f},
          Sample{192, 0.0f, 35.0f}, Sample{210, 0.0f, 0.0f}}) {
        Frames(s.frames - done);
        done = s.frames;
        const glm::vec3 p = hint.transform().LocalPosition();
        EXPECT_NEAR(p.x - rest.x, s.dx, 70.0f * 2.5f * kFrame) << s.frames;
        EXPECT_NEAR(p.y - rest.y, s.dy, 70.0f * 2.5f * kFrame) << s.frames;
    }
    EXPECT_TRUE(hint.startAnimating);
    Frames(224 - done); // just past 3.7 s
    EXPECT_FALSE(hint.startAnimating);
    EXPECT_FLOAT_EQ(hint.anmTimer, 0.0f);
    EXPECT_FLOAT_EQ(hint.transform().LocalPosition().y, -5000.0f);
    EXPECT_FLOAT_EQ(hint.transform().LocalPosition().x, rest.x) << "x is kept";
    Frames(60);
    EXPECT_FLOAT_EQ(hint.transform().LocalPosition().y, -5000.0f) << "stays parked";
    hint.LeftRightPosition();
    EXPECT_EQ(hint.transform().LocalPosition(), rest);
}

TEST_F(CountdownTest, APlacementStopsARunningAnimation) {
    Build();
    Hint().startAnimating = true;
    Frames(30);
    Hint().LeftRightPosition();
    EXPECT_FALSE(Hint().startAnimating);
    EXPECT_FLOAT_EQ(Hint().anmTimer, 0.0f);
}

} // namespace
