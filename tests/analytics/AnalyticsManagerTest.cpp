// The analytics gateway: the launch report over the calendar's cases, the held parameter,
// shared records under the readiness gate, the internet event, records of an unknown kind,
// the queue's order, failure and atomic add and remove, and the event table.

#include "analytics/AnalyticsFixture.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::LocalDateTime;
using Names = AnalyticEventParamNames;
using testing_support::AnalyticsTest;

// The expected day count when no usable date is stored, 739974 for the pinned day.
const std::string kSinceYearOne = std::to_string(platform::Calendar::DayNumber(2026, 12, 25));

class AnalyticsManagerTest : public AnalyticsTest {
protected:
    // Readiness is set first so that the sends go out at once instead of into the queue. The
    // manager lives only for this call, while the counters are static and the date is in the
    // store, so both carry over to a later report.
    void Report() {
        MarkReady();
        AnalyticsManager manager;
        manager.DoAfterAnalyticsInit();
    }
};

TEST_F(AnalyticsManagerTest, TheLaunchReportFollowsTheCalendar) {
    struct Case {
        const char* name;
        std::optional<std::string> stored; // "LastPlayed"; nullopt: never written
        LocalDateTime now;
        std::vector<std::string> sent;
        const char* lastPlayedAfter;
    };
    // The records common to each launch on a later date than the stored one. A fourth then tells
    // the size of the gap: consec_days_played for one day, days_since_lastplay for more, or for no
    // readable date.
    const std::vector<std::string> newDay = {"event app_open", "user session_count=1",
                                             "event install_day count:int=1 day_count:int=1"};
    const auto with = [&](const std::string& property) {
        auto sent = newDay;
        sent.push_back(property);
        return sent;
    };
    // Used when the gap is zero or negative. The parameter count:int=1 belongs to the session
    // count, which is held back and leaves with the gameplay event.
    const std::vector<std::string> sameDay = {"event app_open", "user session_count=1",
                                              "event gameplay count:int=1 gplay_count:int=1"};
    // The gap is taken between calendar dates, not in hours: from 12/24, both 00:00:01 and
    // 23:59:59 on 12/25 are one day later. With the clock behind the stored date, that date is
    // kept; stored 12/25 and now 12/20 leaves 12/25.
    const Case cases[] = {
        {"first launch ever",
         std::nullopt,
         {2026, 12, 25, 15, 30, 0},
         with("user days_since_lastplay=" + kSinceYearOne),
         "12/25/2026"},
        {"same day, later", "12/25/2026", {2026, 12, 25, 23, 59, 59}, sameDay, "12/25/2026"},
        {"next day just after midnight",
         "12/24/2026",
         {2026, 12, 25, 0, 0, 1},
         with("user consec_days_played=1"),
         "12/25/2026"},
        {"next day late at night",
         "12/24/2026",
         {2026, 12, 25, 23, 59, 59},
         with("user consec_days_played=1"),
         "12/25/2026"},
        {"5 days later",
         "12/20/2026",
         {2026, 12, 25, 9, 0, 0},
         with("user days_since_lastplay=5"),
         "12/25/2026"},
        {"clock moved back", "12/25/2026", {2026, 12, 20, 9, 0, 0}, sameDay, "12/25/2026"},
        {"clock back by hours only", "12/26/2026", {2026, 12, 25, 23, 0, 0}, sameDay, "12/26/2026"},
        {"written under another locale",
         "25.12.2026",
         {2026, 12, 25, 15, 30, 0},
         with("user days_since_lastplay=" + kSinceYearOne),
         "12/25/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must look like a new launch on a new device: without the reset session_count
        // would climb from case to case, and without the fresh store a case with nothing stored
        // would find the previous case's date.
        AnalyticsManager::ResetLaunchState();
        service.ClearRecords();
        env.store = platform::MemorySettings();
        if (c.stored) {
            env.store.SetString("LastPlayed", *c.stored);
        }
        platform::Calendar::SetNowOverride(c.now);
        Report();
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(env.store.GetString("LastPlayed"), c.lastPlayedAfter);
        // A parameter left over here would travel with the next event, whatever that event was.
        EXPECT_TRUE(AnalyticsManager::listOfParams.empty());
    }
}

TEST_F(AnalyticsManagerTest, AnUnreadableLastPlayedIsLoggedAndCountsFromYearOne) {
    env.store.SetString("LastPlayed", "25.12.2026");
    platform::LogCapture log;
    Report();
    EXPECT_TRUE(
        log.Contains("\"25.12.2026\", which is not a short date", platform::LogLevel::Warning));
    // The unreadable date is treated like one never written, so the gap is the full day number.
    EXPECT_EQ(AnalyticsManager::DaysSinceLastPlay, 739974);

    AnalyticsManager::ResetLaunchState();
    // The first report has just stored today's date, so an unreadable value has to be put back.
    // Its 100000 digits also check that the warning does not repeat the value in full.
    env.store.SetString("LastPlayed", std::string(100000, '7'));
    log.Clear();
    Report();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_LT(log.Lines()[0].text.size(), 200u) << "a long value is quoted in part";
    EXPECT_EQ(env.store.GetString("LastPlayed"), kTodayText);
}

TEST_F(AnalyticsManagerTest, ClockMovedBackSendsGameplayUntilTheDayAfterTheStoredOne) {
    env.store.SetString("LastPlayed", "12/25/2026");
    const LocalDateTime launches[] = {
        {2026, 12, 22, 8}, {2026, 12, 24, 23, 59, 59}, {2026, 12, 25, 12}, {2026, 12, 26, 0, 0, 5}};
    std::vector<std::string> kinds;
    for (const LocalDateTime& now : launches) {
        // Only the launch state is reset between the launches; the store is kept, since the date
        // carried from one to the next is what is tested.
        AnalyticsManager::ResetLaunchState();
        service.ClearRecords();
        platform::Calendar::SetNowOverride(now);
        Report();
        // Record 2 is the day's event, after app_open and session_count. The search starts at 6,
        // just past "event ", so the cut falls after the event's name and drops its parameters.
        kinds.push_back(Sent().at(2).substr(0, Sent().at(2).find(' ', 6)));
    }
    // Against the stored 12/25 the gaps are -3, -1, 0 and 1 days. The first three leave the stored
    // date alone, so the fourth launch still measures from 12/25.
    EXPECT_EQ(kinds, (std::vector<std::string>{"event gameplay", "event gameplay", "event gameplay",
                                               "event install_day"}));
    EXPECT_EQ(env.store.GetString("LastPlayed"), "12/26/2026");
}

TEST_F(AnalyticsManagerTest, AReportLaterInTheLaunchContinuesTheCounters) {
    Report();
    AnalyticsManager manager;
    manager.DoAfterAnalyticsInit(); // same day now: "LastPlayed" was written by the first
    // Skips the four records of the first report. Its day event was install_day, so gplay_count is
    // only at 1 now, while session_count has reached 2.
    const std::vector<std::string> sent = Sent();
    const std::vector<std::string> second(sent.begin() + 4, sent.end());
    EXPECT_EQ(second, (std::vector<std::string>{"event app_open", "user session_count=2",
                                                "event gameplay count:int=2 gplay_count:int=1"}));
}

TEST_F(AnalyticsManagerTest, AHeldParameterTravelsWithTheNextEventSent) {
    MarkReady();
    // With false as the last argument the parameter is kept in listOfParams and nothing is sent.
    AnalyticsManager::LogAnalyticsEvent(Names::SessionCount(), 1, false);
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(AnalyticsManager::listOfParams.size(), 1u);
    AnalyticsManager::LogAnalyticsEvent(Names::GameplayCount(), 1, true);
    // The event takes its name from the record that triggers the send; the held parameter keeps
    // its own name and comes first.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event gameplay count:int=1 gplay_count:int=1"}));
    EXPECT_TRUE(AnalyticsManager::listOfParams.empty());
}

TEST_F(AnalyticsManagerTest, QueuedSendsReadTheSharedRecordWhenTheyRun) {
    // Both calls write to the one Internet record, and the queued work reads it only when it runs,
    // so the earlier "off" is lost and "on" goes out twice.
    AnalyticsManager::LogAnalyticsEvent(Names::Internet(), "off", true);
    AnalyticsManager::LogAnalyticsEvent(Names::Internet(), "on", true);
    AnalyticsManager::SendGameplayCount();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(AnalyticsManager::GameplayCount, 0) << "counters move when the work runs";
    EXPECT_EQ(Names::Internet().Value, "on") << "the value is written at once";
    EXPECT_EQ(AnalyticsManager::OnAnalyticsInitedAction.Size(), 3u);

    // Setting the flag only opens the gate for new calls; the three waiting entries leave when the
    // queue is fired.
    MarkReady();
    AnalyticsManager::FireAnalyticsInitedAction();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event internet action:string=on",
                                                "event internet action:string=on",
                                                "event gameplay gplay_count:int=1"}));
    EXPECT_EQ(AnalyticsManager::GameplayCount, 1);
    EXPECT_EQ(AnalyticsManager::OnAnalyticsInitedAction.Size(), 0u);
}

TEST_F(AnalyticsManagerTest, TheInternetEventSaysOnForAnyReachableValue) {
    MarkReady();
    for (int value : {0, 1, 2}) {
        // The gate is open, so each value is sent before the next call overwrites the shared
        // record, unlike in the queued case.
        AnalyticsManager::OnInternetStatusChanged(value);
    }
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event internet action:string=off",
                                                "event internet action:string=on",
                                                "event internet action:string=on"}));
}

TEST_F(AnalyticsManagerTest, ValueKindsBecomeTypedParameters) {
    MarkReady();
    Names::EventParamsFloat ratio("boost", "ratio");
    // 0.25 is exact in binary, so it reads the same after widening from float to double; 0.1f
    // would show extra digits.
    AnalyticsManager::LogAnalyticsEvent(ratio, 0.25f, false);
    AnalyticsManager::LogAnalyticsEvent(Names::ScreenButtonTapSound(), "off", false);
    AnalyticsManager::LogAnalyticsEvent(Names::InstallDays(), -3, true);
    // Parameters keep the order of the calls, and a negative count passes through unchanged.
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{
                  "event install_day ratio:double=0.25 sound:string=off day_count:int=-3"}));
}

TEST_F(AnalyticsManagerTest, ARecordOfAnotherKindAddsNothingButTheSendStillHappens) {
    MarkReady();
    platform::LogCapture log;
    // The base record has no value of a known kind, so there is nothing to turn into a parameter.
    Names::EventParams bare("bare_event", "bare");
    AnalyticsManager::LogAnalyticsEvent(Names::SessionCount(), 1, false);
    AnalyticsManager::LogAnalyticsEvent(bare, false);
    // The unknown record neither joins the list nor clears it; the session count still waits and
    // goes out with the send below.
    EXPECT_EQ(AnalyticsManager::listOfParams.size(), 1u);
    AnalyticsManager::LogAnalyticsEvent(bare, true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event bare_event count:int=1"}));
    int unknown = 0;
    for (const auto& line : log.Lines()) {
        unknown += line.text == "Unknown event type" ? 1 : 0;
    }
    // One line per call, whether or not the call sends.
    EXPECT_EQ(unknown, 2);
}

TEST_F(AnalyticsManagerTest, UserPropertiesAndAppOpenAroundTheGate) {
    AnalyticsManager::SetUserProperty("session_count", 7);
    AnalyticsManager::SendAppOpen(); // not gated: goes at once
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event app_open"}));
    MarkReady();
    AnalyticsManager::FireAnalyticsInitedAction();
    // The calls were made in the opposite order: app_open overtakes the property, which waits in
    // the queue.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"event app_open", "user session_count=7"}));
}

TEST_F(AnalyticsManagerTest, AFailingQueuedActionIsNamedAndStopsTheQueueAsItWas) {
    std::vector<std::string> ran;
    AnalyticsManager::OnAnalyticsInitedAction.Add("First", [&] { ran.push_back("First"); });
    AnalyticsManager::OnAnalyticsInitedAction.Add("Broken",
                                                  [] { throw std::runtime_error("disk on fire"); });
    AnalyticsManager::OnAnalyticsInitedAction.Add("Third", [&] { ran.push_back("Third"); });
    platform::LogCapture log;
    // The exception does not leave this call; it is logged with the name the action was added
    // under.
    AnalyticsManager::FireAnalyticsInitedAction();
    EXPECT_EQ(ran, (std::vector<std::string>{"First"}));
    EXPECT_TRUE(log.Contains("\"Broken\" failed (disk on fire)", platform::LogLevel::Error));
    // Nothing is taken out after a failure, so First is still queued although it has already run.
    EXPECT_EQ(AnalyticsManager::OnAnalyticsInitedAction.Size(), 3u);
}

TEST_F(AnalyticsManagerTest, QueueAddAndRemoveHoldUnderContention) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Sized before the threads start, and each thread touches only its own inner vector, so the
    // ids need no lock; the queue is the only thing contended for.
    std::vector<std::vector<uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i) {
                ids[t].push_back(AnalyticsManager::OnAnalyticsInitedAction.Add("Add", [] {}));
                if (i % 2 == 1) { // every other one is taken back again
                    EXPECT_TRUE(AnalyticsManager::OnAnalyticsInitedAction.Remove(ids[t].back()));
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Taken after the joins, so it is the final state: 4 threads add 500 each and take back 250
    // each, which leaves 1000.
    const auto queued = AnalyticsManager::OnAnalyticsInitedAction.Snapshot();
    EXPECT_EQ(queued->size(), static_cast<size_t>(kThreads * kEach / 2));
    std::set<uint64_t> unique;
    for (const auto& entry : *queued) {
        unique.insert(entry.id);
    }
    // Ids must be unique across all threads, since Remove finds an entry by its id alone.
    EXPECT_EQ(unique.size(), queued->size());
    for (int t = 0; t < kThreads; ++t) { // each thread's survivors keep their order
        // Ids rise with each Add, so a thread's ids in ascending order mean its entries kept the
        // order they were added in.
        std::vector<uint64_t> mine;
        for (const auto& entry : *queued) {
            if (std::find(ids[t].begin(), ids[t].end(), entry.id) != ids[t].end()) {
                mine.push_back(entry.id);
            }
        }
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
        EXPECT_EQ(mine.size(), static_cast<size_t>(kEach / 2));
    }
    // Index 1 is odd, so its thread has already removed that entry; a second removal must report
    // false.
    EXPECT_FALSE(AnalyticsManager::OnAnalyticsInitedAction.Remove(ids[0][1]));
}

TEST_F(AnalyticsManagerTest, TheTableHoldsOneSharedRecordPerEntry) {
    const auto entries = Names::Entries();
    ASSERT_EQ(entries.size(), 23u);
    std::set<const Names::EventParams*> distinct(entries.begin(), entries.end());
    EXPECT_EQ(distinct.size(), 23u);
    // Addresses are compared, not contents: the accessor and the table must give the same object,
    // or a value written through one would not show in the other.
    EXPECT_EQ(entries.front(), &Names::Internet());
    EXPECT_EQ(entries[1], &Names::SessionCount());
    EXPECT_EQ(entries.back(), &Names::WelcomeBackCoins());
    EXPECT_EQ(Names::EntryNames()[15], std::string("ScreenButtonTapSound"));
    EXPECT_EQ(entries[15], &Names::ScreenButtonTapSound());
    int sharingScreenButtonTap = 0;
    for (const Names::EventParams* e : entries) {
        sharingScreenButtonTap += e->EventName == "screen_button_tap" ? 1 : 0;
    }
    // Several entries may share an event name, so the name alone does not identify an entry.
    EXPECT_EQ(sharingScreenButtonTap, 7);

    EXPECT_EQ(Names::Internet().ToString(), "Event internet, Param action, Value on");
    Names::SessionCount().Value = 12;
    EXPECT_EQ(Names::SessionCount().ToString(), "Event session_count, Param count, Value 12");
    Names::EventParamsFloat f("e", "p", 0.1f);
    // The float prints in short form, not as the longer digits of 0.1f widened to double.
    EXPECT_EQ(f.ToString(), "Event e, Param p, Value 0.1");
}

} // namespace
