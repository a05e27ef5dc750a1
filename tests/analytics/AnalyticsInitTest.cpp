// Analytics start-up in a running world: the reachability wait in game time, readiness on a
// worker thread running the queue in order, the 4-second report delay and its standing still
// at time scale 0, a failed check that sends nothing all launch, a later copy that reports
// again, and the long-lived objects of the start scene.

#include "analytics/AnalyticsInit.h"
#include "analytics/AnalyticsFixture.h"
#include "app/Runtime.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DependencyStatus;
using platform::NetworkReachability;
using testing_support::AnalyticsTest;

// One step at 60 frames a second; Seconds counts on sixty of these making one second of game time.
constexpr float kFrame = 1.0f / 60.0f;

class AnalyticsInitTest : public AnalyticsTest {
protected:
    AnalyticsInitTest() { world.SetSceneSource(&loader); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(kFrame);
        }
    }
    // Rounds to the nearest frame, since a float product just under a whole number would lose a
    // frame in the cast: 3.9 s gives 234 frames and 0.2 s gives 12.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // The start scene's pair: the gateway, then the start-up.
    void AddPair() {
        world.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
        AddInit();
    }
    AnalyticsInit* AddInit() {
        return world.CreateObject("AnalyticsInit")->AddComponent<AnalyticsInit>();
    }
    // Compares whole lines, so a longer line that merely includes the text is not counted.
    static int Count(const platform::LogCapture& log, const std::string& text) {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text == text ? 1 : 0;
        }
        return n;
    }
    // Fits only a report that finds no stored date: 739974 is then the number of days from 1
    // January of year 1 to the pinned 25 December 2026. A second report on the same day has a
    // different shape.
    static std::vector<std::string> LaunchReport(int session) {
        return {"event app_open", "user session_count=" + std::to_string(session),
                "event install_day count:int=1 day_count:int=1", "user days_since_lastplay=739974"};
    }

    // Declared before the world, so it is destroyed after it; the world has been given this
    // loader's address as its scene source.
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};
    platform::World world;
};

TEST_F(AnalyticsInitTest, AirplaneModeRetriesOnceASecondOfGameTimeUntilTheNetworkComes) {
    platform::Device::SetReachabilityOverride(NetworkReachability::NotReachable);
    platform::LogCapture log;
    AddPair();
    Frames(1);
    EXPECT_EQ(Count(log, "Checking Internet Connection !"), 1);
    EXPECT_EQ(Count(log, "Internet is not Connected"), 1);
    // The first test ran at 0 s, and the retries at 1, 2 and 3 s bring the count to 4.
    Seconds(3.0f);
    EXPECT_EQ(Count(log, "Internet is not Connected"), 4);

    world.GetClock().SetTimeScale(0.0f); // paused: the retry stands still
    Seconds(5.0f);
    EXPECT_EQ(Count(log, "Internet is not Connected"), 4);
    world.GetClock().SetTimeScale(1.0f);

    platform::Device::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    // Changing the reachability starts nothing by itself; the waiting retry has to come round
    // first, at most a second of game time later.
    EXPECT_EQ(service.ChecksStarted(), 0);
    Seconds(1.0f);
    EXPECT_EQ(Count(log, "Internet is Connected !"), 1);
    EXPECT_EQ(service.ChecksStarted(), 1);
    Seconds(3.0f);
    EXPECT_EQ(Count(log, "Internet is not Connected"), 4) << "the wait ends once connected";
    EXPECT_EQ(Count(log, "Checking Internet Connection !"), 5);
}

TEST_F(AnalyticsInitTest, ReadinessRunsTheQueueInOrderOnAWorkerThread) {
    AddPair();
    Frames(1);
    ASSERT_EQ(service.ChecksWaiting(), 1);
    AnalyticsManager::OnInternetStatusChanged(0);
    AnalyticsManager::SetUserProperty("first", "1");
    AnalyticsManager::SendGameplayCount();
    // Waiting does not release the queue: the service still holds the check open, so the three
    // calls above stay queued.
    Seconds(2.0f);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(AnalyticsManager::OnAnalyticsInitedAction.Size(), 3u);

    // No frame runs between this and the checks below, so it is the completion itself that empties
    // the queue, not the world's update.
    ASSERT_TRUE(service.CompleteCheck(DependencyStatus::Available));
    EXPECT_TRUE(service.CompletionsRanOnWorkers());
    EXPECT_EQ(service.DefaultInstanceRequests(), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event internet action:string=off", "user first=1",
                                                "event gameplay gplay_count:int=1"}));
    EXPECT_EQ(AnalyticsManager::OnAnalyticsInitedAction.Size(), 0u);
}

TEST_F(AnalyticsInitTest, TheReportRunsOnceFourSecondsAfterTheFirstFrameThatSeesReadiness) {
    AddPair();
    Frames(1);
    Seconds(1.0f);
    ASSERT_TRUE(service.CompleteCheck(DependencyStatus::Available));
    Frames(1); // this frame sees the flag and schedules the report
    // The delay is 240 frames. After 238 nothing may have gone out, and the next two must bring
    // the report; the two-frame window leaves room for rounding in the summed frame times.
    Frames(4 * 60 - 2);
    EXPECT_TRUE(Sent().empty());
    Frames(2);
    EXPECT_EQ(Sent(), LaunchReport(1));
    Seconds(10.0f);
    EXPECT_EQ(Sent(), LaunchReport(1)) << "once";
    EXPECT_EQ(env.store.GetString("LastPlayed"), kTodayText);
}

TEST_F(AnalyticsInitTest, TheReportDelayStandsStillAtTimeScaleZero) {
    // With an automatic result the check needs no CompleteCheck call, so readiness arrives within
    // the two frames below.
    service.SetAutoResult(DependencyStatus::Available);
    AddPair();
    Frames(2);
    world.GetClock().SetTimeScale(0.0f);
    Seconds(30.0f);
    EXPECT_TRUE(Sent().empty());
    world.GetClock().SetTimeScale(1.0f);
    // 234 frames are still short of the 240 the delay needs, and the 12 that follow pass it. Had
    // the 30 paused seconds counted, the report would already be out here.
    Seconds(3.9f);
    EXPECT_TRUE(Sent().empty());
    Seconds(0.2f);
    EXPECT_EQ(Sent(), LaunchReport(1));
}

TEST_F(AnalyticsInitTest, AFailedCheckSendsNothingForTheWholeLaunch) {
    platform::LogCapture log;
    AddPair();
    Frames(1);
    ASSERT_TRUE(service.CompleteCheck(DependencyStatus::UnavailableMissing));
    EXPECT_TRUE(log.Contains("Could not resolve all analytics dependencies: UnavailableMissing",
                             platform::LogLevel::Error));
    // Calls made after the failure are still accepted and queued, which is why the queue holds 2
    // entries at the end.
    AnalyticsManager::SendGameplayCount();
    AnalyticsManager::SetUserProperty("late", 1);
    Seconds(20.0f);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(AnalyticsManager::IsAnalyticsInitied.load());
    EXPECT_EQ(service.ChecksStarted(), 1) << "the check is not repeated";
    EXPECT_EQ(AnalyticsManager::OnAnalyticsInitedAction.Size(), 2u);
    EXPECT_EQ(env.store.GetString("LastPlayed"), "");
}

TEST_F(AnalyticsInitTest, ALaterStartUpRepeatsTheWaitAndTheCheckAndReportsAgain) {
    service.SetAutoResult(DependencyStatus::Available);
    AddPair();
    Seconds(5.0f);
    ASSERT_EQ(Sent(), LaunchReport(1));

    platform::LogCapture log;
    AddInit(); // e.g. its scene loaded again
    Frames(1);
    EXPECT_EQ(Count(log, "Checking Internet Connection !"), 1);
    EXPECT_EQ(service.ChecksStarted(), 2);
    Seconds(4.1f);
    const std::vector<std::string> sent = Sent();
    // The first report left four records, so the second starts at index 4. It has only three: the
    // stored date is now today's, so a gameplay event replaces install_day and no day property
    // follows. The session counter goes on to 2 because the launch state was not reset.
    const std::vector<std::string> second(sent.begin() + 4, sent.end());
    EXPECT_EQ(second, (std::vector<std::string>{"event app_open", "user session_count=2",
                                                "event gameplay count:int=2 gplay_count:int=1"}));
}

TEST_F(AnalyticsInitTest, WithoutALiveManagerTheReportIsSkippedForGood) {
    service.SetAutoResult(DependencyStatus::Available);
    platform::LogCapture log;
    AnalyticsInit* init = AddInit();
    Seconds(5.0f);
    EXPECT_TRUE(log.Contains("no live AnalyticsManager", platform::LogLevel::Warning));
    world.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
    // Called directly, with a manager now alive, to show that the skipped report is not scheduled
    // again.
    init->HideLoading();
    Seconds(5.0f);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AnalyticsInitTest, TheStartSceneKeepsBothAcrossTheLoadOfGame) {
    service.SetAutoResult(DependencyStatus::Available);
    std::string error;
    ASSERT_TRUE(loader.LoadTemplates(error)) << error;
    ASSERT_TRUE(world.LoadSceneNow("Start", error)) << error;
    // Two frames are enough for the start scene to hand over to Game, and both objects must still
    // be found afterwards.
    Frames(2);
    ASSERT_EQ(world.SceneName(), "Game");
    platform::GameObject* manager = world.Find("AnalyticsManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(AnalyticsManager::instance.Get(), manager->GetComponent<AnalyticsManager>());
    EXPECT_NE(world.Find("AnalyticsInit"), nullptr);
    Seconds(4.0f);
    EXPECT_EQ(Sent(), LaunchReport(1));

    // The start scene again: its manager removes itself, its start-up reports once more.
    world.LoadScene("Start");
    Frames(3);
    EXPECT_EQ(world.CountActive("AnalyticsManager"), 1);
    // The same pointer as before: of the two managers the older one survives, so references to it
    // stay valid.
    EXPECT_EQ(world.Find("AnalyticsManager"), manager);
    // The start-up has no such rule against duplicates, so both copies stay, and the new one adds
    // its own report.
    EXPECT_EQ(world.CountActive("AnalyticsInit"), 2);
    Seconds(4.1f);
    // Four records from the first report and three from the second; index 5 is the second record
    // of the second report.
    EXPECT_EQ(Sent().size(), 7u);
    EXPECT_EQ(Sent()[5], "user session_count=2");
}

} // namespace
