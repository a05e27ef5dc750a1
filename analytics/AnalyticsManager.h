#pragma once
// The game's single gateway to the analytics service. It holds analytics work until the
// service is ready, counts this launch's reports, sends the once-per-launch report, collects
// event parameters and sends them as events, and sets user properties.
//
// Readiness gate: a gated operation runs its work at once when IsAnalyticsInitied is true;
// otherwise the work joins OnAnalyticsInitedAction and runs when FireAnalyticsInitedAction is
// called (by the start-up's completion step, on a worker thread). Queued work keeps its
// arguments and a reference to the shared record, not a copy of the record's value, and the
// counters move when the work runs, not when it is queued.
//
// Threads: the queue's add and remove are atomic (compare-and-swap on an immutable list) and
// the ready flag is an atomic. The collected parameters, the records and the counters are not
// locked: queued work runs in the completion step, and the only direct caller, the launch
// report, starts four seconds of game time later on the main thread.
//
// The counters live in memory only and every launch starts them at 0, so each value the
// launch report sends is 1.

#include "analytics/AnalyticEventParamNames.h"
#include "platform/portable/AtomicSharedPtr.h"
#include "platform/analytics/Analytics.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AnalyticsManager : public platform::Component {
public:
    // Work waiting for readiness, in the order it was added. Each action carries the name of
    // the operation that queued it, so a failure can say which one stopped the queue.
    class ActionQueue {
    public:
        using Action = std::function<void()>;
        struct Entry {
            uint64_t id;
            std::string name;
            Action run;
        };
        using List = std::vector<Entry>;

        // Returns the action's id, for Remove.
        uint64_t Add(std::string name, Action action);
        // False when no queued action has that id.
        bool Remove(uint64_t id);
        // The queue as it stands; never null.
        std::shared_ptr<const List> Snapshot() const;
        size_t Size() const { return Snapshot()->size(); }
        void Clear();

    private:
        platform::AtomicSharedPtr<const List> list_{std::make_shared<const List>()};
        std::atomic<uint64_t> nextId_{1};
    };

    // The stored setting holding the date of the last launch that began a new day.
    static constexpr const char* kLastPlayedKey = "LastPlayed";

    // Process-wide state (see the class comment).
    static platform::Ref<AnalyticsManager> instance;
    static std::atomic<bool> IsAnalyticsInitied;
    static ActionQueue OnAnalyticsInitedAction;
    static std::vector<platform::AnalyticsParameter> listOfParams;
    static int32_t SessionCount;
    static int32_t InstallDays;
    static int32_t GameplayCount;
    static int32_t ConsecutiveDaysPlayed;
    static int32_t DaysSinceLastPlay;

    static void Describe(platform::TypeBuilder<AnalyticsManager>& t);
    // The first manager to start becomes `instance` and survives scene loads; a later one
    // removes its own object.
    void Start() override;

    // Runs every queued action in order, then removes them. If one throws, the failure is
    // logged with the action's name and the run stops, leaving the queue as it was.
    static void FireAnalyticsInitedAction();
    // The once-per-launch report: session count, app open, then install day (on a new day,
    // with the day-based user property and the new "LastPlayed") or gameplay count.
    void DoAfterAnalyticsInit();

    // Gated: "count" joins the collected parameters, sent with the next event.
    static void SendSessionCount();
    // Not gated: the standard app-open event at once, without parameters.
    static void SendAppOpen();
    // Gated: "install_day" with "day_count".
    static void SendInstallDays();
    // Gated: "gameplay" with "gplay_count".
    static void SendGameplayCount();
    // Gated: "internet" with "action" "on" for any reachable value, "off" for 0.
    static void OnInternetStatusChanged(int32_t networkReachability);
    static void SetUserProperty(const std::string& name, int32_t property);
    // Gated.
    static void SetUserProperty(const std::string& name, const std::string& property);

    // Gated: adds the record's parameter to the collected ones; with fireImmediate, sends one
    // event under the record's event name with every collected parameter, then clears them.
    // The record must outlive the queue (the table's records live for the whole run).
    static void LogAnalyticsEvent(AnalyticEventParamNames::EventParams& record, bool fireImmediate);
    // Write the value into the record at once, then call the form above.
    static void LogAnalyticsEvent(AnalyticEventParamNames::EventParamsInt& record, int32_t value,
                                  bool fireImmediate);
    static void LogAnalyticsEvent(AnalyticEventParamNames::EventParamsString& record,
                                  const std::string& value, bool fireImmediate);
    static void LogAnalyticsEvent(AnalyticEventParamNames::EventParamsFloat& record, float value,
                                  bool fireImmediate);

    // The state of a fresh launch: not ready, nothing queued or collected, counters at 0, no
    // instance. The table's records keep their values, as they would within one run.
    static void ResetLaunchState();

private:
    template <class Work> static void Gated(const char* name, Work work);
    static void CollectAndSend(AnalyticEventParamNames::EventParams& record, bool fireImmediate);
};
