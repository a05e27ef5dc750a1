// The daily tunnel, its ghost and the best ring in the real Game scene: a day's layout comes
// from the date alone, the day's best and its recording are kept as the player flies, the
// ghost flies the recording in step and touches nothing, the ring stands at the mode's best,
// and the three modes fly exactly as they would without any of it.

#include "scenes/GameSceneFixture.h"

#include "common/AllocationCounter.h"
#include "common/AutopilotScope.h"
#include "platform/device/UtcDate.h"
#include "platform/input/InputBackend.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/settings/Settings.h"
#include "platform/ui/UiSystem.h"
#include "session/GhostRecording.h"
#include "session/MYBestRing.h"
#include "session/MYDailyTunnel.h"
#include "session/ReducedMotion.h"
#include "tunnel/MYObsticleScript.h"
#include "tunnel/MYTunnel.h"

#include <cmath>
#include <map>
#include <sstream>

namespace {

using platform::UtcDate;

constexpr UtcDate kDay{2027, 1, 3};

// What a piece holds, as far as the player can tell: its template, the obstacle and its turn,
// and every moving part's resolved direction, spin and door choice.
std::string PieceSignature(platform::GameObject& piece) {
    std::ostringstream out;
    out << piece.Name() << " y" << std::lround(piece.transform().Position().y);
    platform::Transform& t = piece.transform();
    for (int i = 0; i < t.ChildCount(); ++i) {
        platform::GameObject& child = t.GetChild(i)->gameObject();
        out << " [" << child.Name() << " r" << std::lround(child.transform().EulerAngles().z);
        std::vector<MYObsticleScript*> parts;
        child.GetComponentsInChildren(parts);
        for (MYObsticleScript* part : parts) {
            out << " " << static_cast<int>(part->curDirection) << "/"
                << static_cast<int>(part->curRotation) << (part->DisableMovement ? "d" : "");
        }
        out << "]";
    }
    return out.str();
}

class DailyTunnelTest : public GameSceneFixture {
public:
    void SetUp() override {
        GameSceneFixture::SetUp();
        platform::SetUtcTodayOverride(kDay);
        ReducedMotion::on = false;
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        platform::SetUtcTodayOverride(std::nullopt);
        ReducedMotion::on = false;
    }

    platform::Settings& Store() { return platform::Settings::Current(); }
    platform::GameObject& Ship() { return Object("Player"); }
    float ShipZ() { return Ship().transform().Position().z; }
    MYDailyTunnel& Daily() { return *MYDailyTunnel::Instance.Get(); }

    // The latest signature of every piece seen so far, by its z.
    void Watch(std::map<int, std::string>& layout) {
        for (const auto& piece : Spawn().tunnelList) {
            if (piece) {
                layout[static_cast<int>(piece->transform().Position().z)] = PieceSignature(*piece);
            }
        }
    }
    // A daily run flown by the autopilot until the ship passes `z` (or the run ends), in
    // frames of `frame` seconds; the tunnel is watched all along.
    void FlyDaily(float z, float frame, std::map<int, std::string>& layout,
                  const std::function<void(int)>& during = {}) {
        Tap("PlayButton");
        Tap("DailyButton");
        ASSERT_EQ(Spawn().currGameMode, MYSpawnManager::kModeDaily);
        for (int i = 0; i < 200000 && ShipZ() < z && !Spawn().gameOver; ++i) {
            if (during) {
                during(i);
            }
            runtime_->Frame(frame);
            Watch(layout);
        }
    }
    // A deadly block just ahead of the ship; the frames until the crash has ended the run.
    void CrashAhead() {
        platform::GameObject* block = runtime_->World().CreateObject("T1O0");
        block->SetTag("MyFinish");
        block->SetLayer(15);
        block->AddComponent<platform::BoxCollider>()->size = {30.0f, 30.0f, 2.0f};
        block->transform().SetPosition(Ship().transform().Position() + glm::vec3(0, 0, 12));
        for (int i = 0; i < 240 && !Spawn().gameOver; ++i) {
            runtime_->RunFrames(1);
            if (Spawn().currGameMode == MYSpawnManager::kModeDaily) {
                EXPECT_FALSE(Active("ContinueOffer")) << "a daily attempt is one life";
            }
        }
        platform::Destroy(block);
        runtime_->RunFrames(2);
    }
    // A daily run from the mode selection, the autopilot flying it for `seconds` after the
    // countdown, then a crash.
    void DailyRun(float seconds) {
        testing_support::AutopilotScope pilot;
        if (Active("GameOverPanel")) {
            Tap("GameOverMenuButton");
        }
        if (!Active("ModeSelect")) {
            Tap("PlayButton");
        }
        Tap("DailyButton");
        for (int i = 0; i < kFirstCountdownFrames + 60 && Countdown().countDown; ++i) {
            runtime_->RunFrames(1);
        }
        runtime_->RunFrames(static_cast<int>(seconds * 60.0f));
        ASSERT_FALSE(Spawn().gameOver) << "the autopilot flies it";
        CrashAhead();
        ASSERT_TRUE(Spawn().gameOver);
    }
};

// Same day: the same pieces with the same choices, whatever came before, however the ship
// is steered, at 60 or 30 frames a second, paused or not. Another day: another tunnel.
TEST_F(DailyTunnelTest, TheLayoutIsAFunctionOfTheDateAlone) {
    testing_support::AutopilotScope pilot;
    constexpr float kFar = 1400.0f;
    Launch();
    std::map<int, std::string> first;
    FlyDaily(kFar, 1.0f / 60.0f, first, [this](int frame) {
        if (frame == kFirstCountdownFrames + 300) {
            Spawn().Pause();
        } else if (frame == kFirstCountdownFrames + 400) {
            Spawn().Resume();
        }
    });
    ASSERT_GE(ShipZ(), kFar) << "the autopilot flies the day's tunnel";

    // A second launch: a Survival run first draws from the shared source and moves the theme
    // on, then the day is flown at half the frame rate with the ship pushed off its line.
    Launch();
    Tap("PlayButton");
    Tap("SurvivalButton");
    runtime_->RunFrames(kFirstCountdownFrames + 600);
    Spawn().StopGame();
    Spawn().MainMenu_Click();
    std::map<int, std::string> second;
    FlyDaily(kFar, 1.0f / 30.0f, second, [this](int frame) {
        Autopilot::engaged = frame > 130;
        runtime_->Scripted()->Key(platform::Key::LeftArrow, frame > 108 && frame < 125);
        runtime_->Scripted()->Key(platform::Key::UpArrow, frame > 112 && frame < 122);
    });
    ASSERT_GE(ShipZ(), kFar);
    int compared = 0;
    for (const auto& [z, signature] : first) {
        if (z < kFar - 200 && second.count(z) != 0) {
            EXPECT_EQ(second[z], signature) << "piece at z " << z;
            ++compared;
        }
    }
    EXPECT_GE(compared, 15);

    platform::SetUtcTodayOverride(UtcDate{2027, 1, 4});
    Launch();
    std::map<int, std::string> nextDay;
    FlyDaily(kFar, 1.0f / 60.0f, nextDay);
    int same = 0;
    for (const auto& [z, signature] : first) {
        same += nextDay.count(z) != 0 && nextDay[z] == signature ? 1 : 0;
    }
    EXPECT_LT(same, 8) << "another day, another tunnel";
}

// The day's best: kept under "dailyBest"/"dailyDate", shown as "Today's best" on game over
// and on the card, counted for the day a run began, and started afresh by a new date.
TEST_F(DailyTunnelTest, TheDaysBestIsKeptPerUtcDayAndANewDayStartsAfresh) {
    Launch(true);
    EXPECT_EQ(Label("DailyDate"), "2027-01-03");
    EXPECT_EQ(Label("DailyBest"), "Not flown today");
    DailyRun(3.0f);
    const int32_t first = MYSpawnManager::currScoreInt;
    ASSERT_GT(first, 0);
    EXPECT_EQ(Store().GetInt("dailyBest"), first);
    EXPECT_EQ(Store().GetString("dailyDate"), "2027-01-03");
    EXPECT_EQ(Label("BestCaption"), "Today's best");
    EXPECT_EQ(Label("DailyBest"), "Today's best " + std::to_string(first));
    EXPECT_FALSE(Store().HasKey("survivalHigh")) << "the daily best is not Survival's";

    // A worse run of the same day keeps the best.
    DailyRun(1.0f);
    EXPECT_LT(MYSpawnManager::currScoreInt, first);
    EXPECT_FALSE(Active("NewBest"));
    EXPECT_EQ(Label("HighScore"), std::to_string(first));

    // Midnight with the menu up: the card turns to the new day at once.
    platform::SetUtcTodayOverride(UtcDate{2027, 1, 4});
    runtime_->RunFrames(2);
    EXPECT_EQ(Label("DailyDate"), "2027-01-04");
    EXPECT_EQ(Label("DailyBest"), "Not flown today");
    DailyRun(1.0f);
    EXPECT_TRUE(Active("NewBest")) << "a new day's first run is its best";
    EXPECT_EQ(Store().GetInt("dailyBest"), MYSpawnManager::currScoreInt);
    EXPECT_EQ(Store().GetString("dailyDate"), "2027-01-04");

    // Back in Survival the caption is the mode's again.
    Tap("GameOverMenuButton");
    Tap("PlayButton");
    Tap("SurvivalButton");
    runtime_->RunFrames(kFirstCountdownFrames + 60);
    CrashAhead();
    Tap("DeclineButton");
    runtime_->RunFrames(30);
    EXPECT_EQ(Label("BestCaption"), "BEST");
}

// A run begun before midnight counts for the day it began.
TEST_F(DailyTunnelTest, ARunAcrossMidnightCountsForTheDayItBegan) {
    Launch();
    Tap("PlayButton");
    Tap("DailyButton");
    runtime_->RunFrames(kFirstCountdownFrames + 120);
    platform::SetUtcTodayOverride(UtcDate{2027, 1, 4});
    CrashAhead();
    EXPECT_EQ(Store().GetString("dailyDate"), "2027-01-03");
    EXPECT_TRUE(Store().GetRecord("2027-01-03").has_value());
    EXPECT_FALSE(Store().GetRecord("2027-01-04").has_value());
}

// The recording: kept on a new best only; the ghost flies it in step with flight time,
// stands still through pauses, touches nothing; a damaged one is dropped with one line.
TEST_F(DailyTunnelTest, TheGhostFliesTheDaysBestInStepAndTouchesNothing) {
    Launch();
    DailyRun(8.0f);
    const std::optional<std::string> kept = Store().GetRecord("2027-01-03");
    ASSERT_TRUE(kept.has_value());
    GhostRecording recording;
    std::string why;
    ASSERT_TRUE(recording.Load(*kept, GhostDateCode(2027, 1, 3), why)) << why;
    EXPECT_GT(recording.Steps(), 8 * 50 - 10);

    testing_support::AutopilotScope pilot;
    Tap("ReplayButton");
    ASSERT_EQ(Spawn().currGameMode, MYSpawnManager::kModeDaily) << "Play again flies the day";
    platform::GameObject& ghost = Object("Ghost");
    EXPECT_TRUE(ghost.ActiveInHierarchy());
    std::vector<platform::Collider*> colliders;
    ghost.GetComponentsInChildren(colliders);
    EXPECT_TRUE(colliders.empty()) << "the ghost passes through everything";
    std::vector<platform::MeshRenderer*> renderers;
    ghost.GetComponentsInChildren(renderers);
    ASSERT_FALSE(renderers.empty());
    for (platform::MeshRenderer* renderer : renderers) {
        EXPECT_TRUE(renderer->sharedMaterial().transparent);
    }

    // In step: after n steps of flight the ghost stands at the recording's n-th pose within
    // the step, and between frames it is blended from the pose before (as the ship is).
    GhostPose pose;
    GhostPose before;
    int played = 0;
    float pausedAt = 0.0f;
    for (int frame = 0; frame < kFirstCountdownFrames + 240; ++frame) {
        if (frame == kFirstCountdownFrames + 100) {
            Spawn().Pause();
            pausedAt = ghost.transform().Position().z;
        }
        if (frame == kFirstCountdownFrames + 160) {
            EXPECT_EQ(ghost.transform().Position().z, pausedAt) << "a pause holds the ghost";
            Spawn().Resume();
        }
        runtime_->RunFrames(1);
        while (played < Daily().RecordedSteps()) {
            before = pose;
            ASSERT_TRUE(recording.Next(pose));
            ++played;
        }
        if (played > 1) {
            const float z = ghost.transform().Position().z;
            ASSERT_GE(z, before.position.z) << "frame " << frame;
            ASSERT_LE(z, pose.position.z) << "frame " << frame;
        }
    }
    EXPECT_GT(played, 100);
    EXPECT_FALSE(Countdown().countDown);
    EXPECT_FALSE(Spawn().gameOver) << "the ship flew on beside the ghost";

    // A shorter run of the same day keeps the best run's recording.
    CrashAhead();
    EXPECT_EQ(Store().GetRecord("2027-01-03"), kept);

    // Damaged: dropped with one line, and no ghost is shown.
    std::string damaged = *kept;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    Store().SetRecord("2027-01-03", damaged);
    platform::LogCapture capture;
    Tap("ReplayButton");
    runtime_->RunFrames(kFirstCountdownFrames + 30);
    EXPECT_FALSE(ghost.ActiveInHierarchy());
    int lines = 0;
    for (const auto& line : capture.Lines()) {
        lines += line.text.find("recording of 2027-01-03 is damaged") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(Store().GetRecord("2027-01-03").has_value());
}

// Recording the run and flying the ghost allocate nothing and keep the draw budget: frames that
// neither lay nor fill a piece allocate nothing at all in a daily run with the ghost up.
TEST_F(DailyTunnelTest, RecordingAndTheGhostAllocateNothingInFlight) {
    testing_support::AutopilotScope pilot;
    Launch();
    DailyRun(10.0f);
    Tap("ReplayButton");
    runtime_->RunFrames(kFirstCountdownFrames + 30);
    ASSERT_TRUE(Daily().GhostFlying());

    long allocations = 0;
    int quietFrames = 0;
    float laidBefore = Spawn().lastTunnelPosition;
    for (int frame = 0; frame < 240; ++frame) {
        const float laid = Spawn().lastTunnelPosition;
        const testing_support::AllocationScope scope;
        runtime_->RunFrames(1);
        // A piece is created in one frame and filled in the next; both allocate by design.
        if (Spawn().lastTunnelPosition == laid && laid == laidBefore) {
            allocations += scope.Count();
            ++quietFrames;
        }
        laidBefore = laid;
    }
    EXPECT_TRUE(Daily().GhostFlying());
    EXPECT_GT(quietFrames, 150);
    EXPECT_EQ(allocations, 0);
    // The ghost's parts share the ship's meshes and batch by look: flight keeps its budget.
    const platform::FrameStats stats = runtime_->GetRenderer().LastFrameStats();
    EXPECT_GT(stats.transparentItems, 2);
    EXPECT_LE(stats.drawCalls, 60);
}

// The switch on the past-days screen hides the ghost and is stored as "ghost".
TEST_F(DailyTunnelTest, TheGhostSwitchHidesTheGhost) {
    Launch();
    DailyRun(2.0f);
    Tap("GameOverMenuButton");
    Tap("PlayButton");
    Tap("PastDaysButton");
    ASSERT_TRUE(Active("PastDaysPanel"));
    EXPECT_EQ(Label("GhostText"), "ON");
    Tap("GhostRow Button");
    EXPECT_EQ(Label("GhostText"), "OFF");
    EXPECT_EQ(Store().GetInt("ghost"), 0);
    Tap("PastDaysBackButton");
    EXPECT_FALSE(Active("PastDaysPanel"));
    Tap("DailyButton");
    runtime_->RunFrames(kFirstCountdownFrames + 30);
    EXPECT_FALSE(Active("Ghost"));
}

// The Settings panel and the past-days screen show one switch: a change made on either is what
// the other reads, and what a later start reads from the store.
TEST_F(DailyTunnelTest, TheGhostSwitchInSettingsAndPastDaysStaysInStep) {
    Launch(true);
    Store().SetInt("ghost", 0);
    Launch(true);
    Tap("SettingsButton");
    ASSERT_TRUE(Active("MusicMenuPanel"));
    EXPECT_EQ(Label("SettingsGhostText"), "OFF") << "read from the store at start";
    Tap("SettingsGhostRow Button");
    EXPECT_EQ(Label("SettingsGhostText"), "ON");
    EXPECT_EQ(Store().GetInt("ghost"), 1);
    Tap("SettingsBackButton");
    Tap("PlayButton");
    Tap("PastDaysButton");
    EXPECT_EQ(Label("GhostText"), "ON");
    Tap("GhostRow Button");
    EXPECT_EQ(Store().GetInt("ghost"), 0);
    Tap("PastDaysBackButton");
    Tap("ModeBackButton");
    Tap("SettingsButton");
    EXPECT_EQ(Label("SettingsGhostText"), "OFF");
}

// The last 30 days, newest first; older recordings are removed, a damaged one is dropped.
TEST_F(DailyTunnelTest, PastDaysListsTheLastThirtyDays) {
    const auto stored = [](const UtcDate& day, int32_t score) {
        GhostRecording r;
        r.Begin(GhostDateCode(day.year, day.month, day.day));
        r.Add({{0, 0, 1}, {20, 180, 0}});
        return std::string(r.Finish(score));
    };
    Launch(true);
    Store().SetRecord("2027-01-02", stored({2027, 1, 2}, 40));
    Store().SetRecord("2026-12-29", stored({2026, 12, 29}, 12));
    Store().SetRecord("2026-12-05", stored({2026, 12, 5}, 7));  // the 30th day
    Store().SetRecord("2026-12-04", stored({2026, 12, 4}, 99)); // the 31st
    Store().SetRecord("2027-01-01", "not a recording");
    Launch(true);
    EXPECT_FALSE(Store().GetRecord("2026-12-04").has_value()) << "removed after 30 days";
    Tap("PlayButton");
    Tap("PastDaysButton");
    const std::string left = Label("PastDaysLeft");
    const std::string right = Label("PastDaysRight");
    EXPECT_EQ(std::count(left.begin(), left.end(), '\n') +
                  std::count(right.begin(), right.end(), '\n'),
              28)
        << "15 and 15 lines";
    EXPECT_EQ(left.substr(0, left.find('\n')), "2027-01-03   -");
    EXPECT_NE(left.find("2027-01-02   40"), std::string::npos);
    EXPECT_NE(left.find("2027-01-01   -"), std::string::npos);
    EXPECT_NE(left.find("2026-12-29   12"), std::string::npos);
    EXPECT_NE(right.find("2026-12-05   7"), std::string::npos);
    EXPECT_EQ(right.find("2026-12-04"), std::string::npos);
    EXPECT_FALSE(Store().GetRecord("2027-01-01").has_value()) << "the damaged one is dropped";
}

// The card starts the daily run by touch and by keyboard, with any ship and no unlock.
TEST_F(DailyTunnelTest, TheDailyCardStartsTheRunByTouch) {
    Launch();
    Store().SetInt("currentlySelectedIndex", 6);
    Tap("PlayButton");
    Tap("DailyButton");
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
    EXPECT_EQ(Spawn().currGameMode, MYSpawnManager::kModeDaily);
    EXPECT_EQ(Spawn().playerShipIndex, 6);
    EXPECT_FALSE(Drawn("ShareFBCanvas"));
    EXPECT_TRUE(Countdown().countDown);
}

#if SKYREACH_DESKTOP_CONTROLS
// Keys and the gamepad move the focus to the card and the past-days control and press them;
// Back (Escape, or the pad's B) leaves the past days.
TEST_F(DailyTunnelTest, TheDailyCardAndPastDaysWorkByKeyboardAndGamepad) {
    Launch();
    const auto press = [this](platform::Key key) {
        runtime_->Scripted()->Key(key, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->Key(key, false);
        runtime_->RunFrames(2);
    };
    const auto pad = [this](platform::PadButton button) {
        runtime_->Scripted()->Pad(button, true);
        runtime_->RunFrames(1);
        runtime_->Scripted()->Pad(button, false);
        runtime_->RunFrames(2);
    };
    const auto focus = [] {
        platform::GameObject* f = platform::UiSystem::Current()->Focus();
        return f != nullptr ? f->Name() : std::string("<none>");
    };
    press(platform::Key::Return);
    ASSERT_TRUE(Active("ModeSelect"));
    for (int i = 0; i < 8 && focus() != "PastDaysButton"; ++i) {
        press(platform::Key::Tab);
    }
    ASSERT_EQ(focus(), "PastDaysButton");
    press(platform::Key::Return);
    ASSERT_TRUE(Active("PastDaysPanel"));
    press(platform::Key::Escape);
    EXPECT_FALSE(Active("PastDaysPanel"));
    ASSERT_TRUE(Active("ModeSelect"));
    pad(platform::PadButton::A);
    ASSERT_TRUE(Active("PastDaysPanel")) << "the focus came back to the control that opened it";
    pad(platform::PadButton::B);
    ASSERT_FALSE(Active("PastDaysPanel"));
    for (int i = 0; i < 8 && focus() != "DailyButton"; ++i) {
        pad(platform::PadButton::DpadLeft);
    }
    ASSERT_EQ(focus(), "DailyButton");
    pad(platform::PadButton::A);
    EXPECT_EQ(Spawn().currGameMode, MYSpawnManager::kModeDaily);
    EXPECT_EQ(PanelsShown(), std::vector<std::string>{"GamePlayPanel"});
}
#endif

// The ring at the z where the score reached the stored best; none without a best or in the
// daily tunnel.
TEST_F(DailyTunnelTest, TheBestRingStandsAtTheStoredBest) {
    struct Case {
        void (MYSpawnManager::*mode)();
        const char* key;
        int32_t best;
        bool shown;
        float z;
    };
    const Case cases[] = {
        {&MYSpawnManager::SurvivalMode, "survivalHigh", 57, true, 570.0f},
        {&MYSpawnManager::ProMode, "proHigh", 57, true, 285.0f},
        {&MYSpawnManager::MineMode, "mineHigh", 57, true, 570.0f},
        {&MYSpawnManager::SurvivalMode, nullptr, 0, false, 0.0f},
        {&MYSpawnManager::DailyMode, "survivalHigh", 57, false, 0.0f},
    };
    for (const Case& c : cases) {
        Launch();
        Store().SetInt("unlockmine", 2);
        if (c.key != nullptr) {
            Store().SetInt(c.key, c.best);
        }
        Tap("PlayButton");
        (Spawn().*c.mode)();
        runtime_->RunFrames(2);
        EXPECT_EQ(Spawn().currGameMode == MYSpawnManager::kModeDaily,
                  c.mode == &MYSpawnManager::DailyMode);
        EXPECT_EQ(Active("BestRing"), c.shown) << c.key << " " << c.z;
        if (c.shown) {
            EXPECT_EQ(Object("BestRing").transform().Position().z, c.z) << c.key;
        }
    }
}

// Flying through the ring chimes and flashes the in-run best; under Reduced motion only the
// ring stays.
TEST_F(DailyTunnelTest, PassingTheRingChimesAndFlashesUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        Launch();
        Store().SetInt("survivalHigh", 5);
        ReducedMotion::on = reduced;
        StartSurvival();
        ASSERT_TRUE(Active("BestRing"));
        ASSERT_EQ(Object("BestRing").transform().Position().z, 50.0f);
        runtime_->RunFrames(kFirstCountdownFrames);
        MYBestRing& ring = *MYBestRing::Instance.Get();
        bool flashed = false;
        for (int i = 0; i < 600 && !ring.Passed(); ++i) {
            runtime_->RunFrames(1);
        }
        ASSERT_TRUE(ring.Passed()) << "reduced " << reduced;
        runtime_->RunFrames(1);
        flashed = ring.Flashing();
        EXPECT_EQ(Heard("play best_chime"), !reduced);
        EXPECT_EQ(flashed, !reduced);
        EXPECT_TRUE(Active("BestRing"));
        runtime_->RunFrames(120);
        EXPECT_FALSE(ring.Flashing());
    }
}

// The three modes fly as before: the same seeded Survival run (a crash, the offer declined,
// game over) frame for frame, with the daily tunnel, its ghost and the ring in the scene or
// taken out of it.
TEST_F(DailyTunnelTest, TheThreeModesAreUnchangedWithTheNewFeaturesOnOrOff) {
    const auto scenario = [this](bool features) {
        Launch();
        Store().SetInt("survivalHigh", 2); // the ring at z 20, passed before the crash
        if (features) {
            Store().SetInt("ghost", 1);
            Store().SetInt("dailyBest", 30);
            Store().SetString("dailyDate", "2027-01-03");
            GhostRecording r;
            r.Begin(GhostDateCode(2027, 1, 3));
            r.Add({{0, 0, 1}, {20, 180, 0}});
            Store().SetRecord("2027-01-03", std::string(r.Finish(30)));
        } else {
            for (const char* name : {"DailyTunnel", "BestMarks", "BestRing", "Ghost"}) {
                platform::DestroyImmediate(&Object(name));
            }
        }
        std::vector<std::string> trace;
        StartSurvival();
        std::map<int, std::string> layout;
        for (int frame = 0; frame < 60 * 90 && MYSpawnManager::currMenuMode != 2; ++frame) {
            runtime_->RunFrames(1);
            if (Active("ContinueOffer")) {
                Tap("DeclineButton");
            }
            Watch(layout);
            std::ostringstream line;
            const glm::vec3 p = Ship().transform().Position();
            line << frame << " " << p.x << " " << p.y << " " << p.z << " "
                 << MYSpawnManager::currScoreInt << " " << Active("ContinueOffer");
            trace.push_back(line.str());
        }
        for (const auto& [z, signature] : layout) {
            trace.push_back(std::to_string(z) + " " + signature);
        }
        trace.push_back("menu " + std::to_string(MYSpawnManager::currMenuMode) + " best " +
                        std::to_string(Store().GetInt("survivalHigh")) + " high " +
                        Label("HighScore") + " score " + Label("CurrentScore"));
        return trace;
    };
    const std::vector<std::string> on = scenario(true);
    const std::vector<std::string> off = scenario(false);
    EXPECT_EQ(on.back().substr(0, 6), "menu 2") << "the scenario reaches game over";
    ASSERT_EQ(on.size(), off.size());
    for (size_t i = 0; i < on.size(); ++i) {
        ASSERT_EQ(on[i], off[i]) << "line " << i;
    }
}

} // namespace
