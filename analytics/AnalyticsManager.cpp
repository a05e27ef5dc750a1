/*
 * Passes analytics work through one gate, so callers need not know whether the service is up. A
 * logged value goes into a shared record, the record's parameter joins one shared list, and an
 * immediate send empties that list into an event. The launch report relies on this: the session
 * count is just collected, and the install-day or gameplay event that follows carries it. Nested
 * calls pass the gate again, so the ready flag must be set before the queue is fired.
 */
#include "analytics/AnalyticsManager.h"

#include "platform/device/Calendar.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

using platform::Analytics;
using platform::Calendar;
using platform::Log;
using Names = AnalyticEventParamNames;

platform::Ref<AnalyticsManager> AnalyticsManager::instance;
std::atomic<bool> AnalyticsManager::IsAnalyticsInitied{false};
AnalyticsManager::ActionQueue AnalyticsManager::OnAnalyticsInitedAction;
std::vector<platform::AnalyticsParameter> AnalyticsManager::listOfParams;
int32_t AnalyticsManager::SessionCount = 0;
int32_t AnalyticsManager::InstallDays = 0;
int32_t AnalyticsManager::GameplayCount = 0;
int32_t AnalyticsManager::ConsecutiveDaysPlayed = 0;
int32_t AnalyticsManager::DaysSinceLastPlay = 0;

// Copies the current list, appends to the copy and swaps it in. If the exchange fails, as when
// another thread swapped first, it loads the current list into `old` and the loop builds again
// from that, so neither addition is lost. A snapshot taken earlier stays unchanged.
uint64_t AnalyticsManager::ActionQueue::Add(std::string name, Action action) {
    const uint64_t id = nextId_.fetch_add(1);
    auto entry = Entry{id, std::move(name), std::move(action)};
    std::shared_ptr<const List> old = list_.load();
    std::shared_ptr<const List> next;
    do {
        auto grown = std::make_shared<List>(*old);
        grown->push_back(entry);
        next = std::move(grown);
    } while (!list_.compare_exchange_weak(old, next));
    return id;
}

bool AnalyticsManager::ActionQueue::Remove(uint64_t id) {
    std::shared_ptr<const List> old = list_.load();
    std::shared_ptr<const List> next;
    do {
        auto shrunk = std::make_shared<List>();
        for (const Entry& e : *old) {
            if (e.id != id) {
                shrunk->push_back(e);
            }
        }
        // Nothing was left out, so no swap is made. With ids 1, 2 and 3 queued, removing 2 leaves
        // 1 and 3; removing 9 stops here.
        if (shrunk->size() == old->size()) {
            return false;
        }
        next = std::move(shrunk);
    } while (!list_.compare_exchange_weak(old, next));
    return true;
}

std::shared_ptr<const AnalyticsManager::ActionQueue::List>
AnalyticsManager::ActionQueue::Snapshot() const {
    return list_.load();
}

void AnalyticsManager::ActionQueue::Clear() {
    // An empty list, not a null pointer, since Add, Remove and the firing code dereference it
    // unchecked. Ids go on counting, so an id from before the clear matches no later action.
    list_.store(std::make_shared<const List>());
}

void AnalyticsManager::Describe(platform::TypeBuilder<AnalyticsManager>& t) {
    t.Static("instance", &AnalyticsManager::instance);
    t.Static("SessionCount", &AnalyticsManager::SessionCount);
    t.Static("InstallDays", &AnalyticsManager::InstallDays);
    t.Static("GameplayCount", &AnalyticsManager::GameplayCount);
    t.Static("ConsecutiveDaysPlayed", &AnalyticsManager::ConsecutiveDaysPlayed);
    t.Static("DaysSinceLastPlay", &AnalyticsManager::DaysSinceLastPlay);
    t.Op("DoAfterAnalyticsInit", &AnalyticsManager::DoAfterAnalyticsInit);
}

void AnalyticsManager::Start() {
    if (instance == nullptr) {
        instance = this;
        gameObject().DontDestroyOnLoad();
        return;
    }
    if (instance.Get() != this) {
        platform::Destroy(&gameObject());
    }
}

// With the gate open, the work runs on the caller's thread before this returns. With it closed,
// the work is kept in a std::function, so whatever it captures must be copyable and stay valid
// until the queue is fired.
template <class Work> void AnalyticsManager::Gated(const char* name, Work work) {
    if (IsAnalyticsInitied.load()) {
        work();
        return;
    }
    OnAnalyticsInitedAction.Add(name, std::move(work));
}

void AnalyticsManager::FireAnalyticsInitedAction() {
    // The run works from this fixed snapshot. An action added meanwhile is not run here, and the
    // removal below, which goes by id, leaves it queued.
    const std::shared_ptr<const ActionQueue::List> queued = OnAnalyticsInitedAction.Snapshot();
    if (queued->empty()) {
        return;
    }
    for (const ActionQueue::Entry& action : *queued) {
        try {
            action.run();
        } catch (const std::exception& e) {
            Log::Error("analytics: the queued action \"" + action.name + "\" failed (" + e.what() +
                       "); the queue stops and keeps its actions");
            return;
        } catch (...) {
            Log::Error("analytics: the queued action \"" + action.name +
                       "\" failed; the queue stops and keeps its actions");
            return;
        }
    }
    // Removal waits until the last action has returned: if the second of three throws, all three
    // are still queued.
    for (const ActionQueue::Entry& action : *queued) {
        OnAnalyticsInitedAction.Remove(action.id); // one already gone is no matter
    }
}

// SendSessionCount comes first because it raises the counter that the user property then reads,
// and leaves "count" for the later event; the app-open event does not take it. With the gate open,
// a launch on the stored day sends "gameplay" with count 1 and gplay_count 1, and leaves the
// stored date alone.
void AnalyticsManager::DoAfterAnalyticsInit() {
    SendSessionCount();
    SendAppOpen();
    SetUserProperty("session_count", SessionCount);

    const platform::LocalDateTime now = Calendar::Now();
    const std::string stored = platform::Settings::Current().GetString(kLastPlayedKey);
    std::optional<platform::LocalDateTime> lastPlayed = Calendar::ParseShortDate(stored);
    if (!lastPlayed && !stored.empty()) {
        constexpr size_t kQuoted = 64; // a damaged store may hold anything, of any length
        const std::string shown =
            stored.size() > kQuoted ? stored.substr(0, kQuoted) + "..." : stored;
        Log::Warning(std::string("analytics: \"") + kLastPlayedKey + "\" holds \"" + shown +
                     "\", which is not a short date in this locale; counting from 1 January "
                     "of year 1");
    }
    // Without a parsed date the count starts from the earliest date, which gives a large number of
    // days, so that launch takes the install-day path and ends by storing today's date.
    const int64_t days = Calendar::WholeDaysBetween(lastPlayed.value_or(Calendar::Earliest()), now);
    if (days < 1) {
        SendGameplayCount(); // same day, or a stored day still ahead of the clock
        return;
    }
    SendInstallDays();
    if (days == 1) {
        // A date stored yesterday gives 1 and counts a consecutive day; one stored three days ago
        // gives 3, which is sent as the days since the last play.
        ++ConsecutiveDaysPlayed;
        SetUserProperty("consec_days_played", ConsecutiveDaysPlayed);
    } else {
        // Limited in 64 bits before the cast, so a larger count becomes 2147483647 instead of
        // wrapping.
        DaysSinceLastPlay =
            static_cast<int32_t>(std::min<int64_t>(days, std::numeric_limits<int32_t>::max()));
        SetUserProperty("days_since_lastplay", DaysSinceLastPlay);
    }
    platform::Settings::Current().SetString(kLastPlayedKey, Calendar::ShortDate(now));
}

void AnalyticsManager::SendSessionCount() {
    Gated("SendSessionCount", [] {
        ++SessionCount;
        LogAnalyticsEvent(Names::SessionCount(), SessionCount, false);
    });
}

void AnalyticsManager::SendAppOpen() {
    Analytics& service = Analytics::Current();
    service.LogEvent(service.AppOpenEventName());
}

void AnalyticsManager::SendInstallDays() {
    Gated("SendInstallDays", [] {
        ++InstallDays;
        LogAnalyticsEvent(Names::InstallDays(), InstallDays, true);
    });
}

void AnalyticsManager::SendGameplayCount() {
    Gated("SendGameplayCount", [] {
        ++GameplayCount;
        LogAnalyticsEvent(Names::GameplayCount(), GameplayCount, true);
    });
}

void AnalyticsManager::OnInternetStatusChanged(int32_t networkReachability) {
    // The reachability is captured by value and reaches the record when the work runs, so two
    // queued changes each send their own value: 0 then 1 gives "off", then "on".
    Gated("OnInternetStatusChanged", [networkReachability] {
        LogAnalyticsEvent(Names::Internet(), networkReachability != 0 ? "on" : "off", true);
    });
}

void AnalyticsManager::SetUserProperty(const std::string& name, int32_t property) {
    SetUserProperty(name, std::to_string(property));
}

void AnalyticsManager::SetUserProperty(const std::string& name, const std::string& property) {
    Gated("SetUserProperty",
          [name, property] { Analytics::Current().SetUserProperty(name, property); });
}

void AnalyticsManager::LogAnalyticsEvent(Names::EventParams& record, bool fireImmediate) {
    Gated("LogAnalyticsEvent", [&record, fireImmediate] { CollectAndSend(record, fireImmediate); });
}

void AnalyticsManager::LogAnalyticsEvent(Names::EventParamsInt& record, int32_t value,
                                         bool fireImmediate) {
    // Written even while the gate is closed, and queued work reads the record later: 3 and then 5
    // logged on one record before readiness send 5 twice.
    record.Value = value;
    LogAnalyticsEvent(static_cast<Names::EventParams&>(record), fireImmediate);
}

void AnalyticsManager::LogAnalyticsEvent(Names::EventParamsString& record, const std::string& value,
                                         bool fireImmediate) {
    record.Value = value;
    LogAnalyticsEvent(static_cast<Names::EventParams&>(record), fireImmediate);
}

void AnalyticsManager::LogAnalyticsEvent(Names::EventParamsFloat& record, float value,
                                         bool fireImmediate) {
    record.Value = value;
    LogAnalyticsEvent(static_cast<Names::EventParams&>(record), fireImmediate);
}

void AnalyticsManager::CollectAndSend(Names::EventParams& record, bool fireImmediate) {
    if (const auto* i = dynamic_cast<const Names::EventParamsInt*>(&record)) {
        listOfParams.push_back({record.ParameterName, int64_t{i->Value}});
    } else if (const auto* s = dynamic_cast<const Names::EventParamsString*>(&record)) {
        listOfParams.push_back({record.ParameterName, s->Value});
    } else if (const auto* f = dynamic_cast<const Names::EventParamsFloat*>(&record)) {
        // Widening to double is exact: 1.5 stays 1.5, while 0.1f shows the value it really holds,
        // about 0.1000000015.
        listOfParams.push_back({record.ParameterName, double{f->Value}});
    } else {
        // A bare record adds no parameter, but an immediate call still sends its event with
        // whatever was collected before.
        Log::Info("Unknown event type");
    }
    if (!fireImmediate) {
        return;
    }
    Analytics::Current().LogEvent(record.EventName, listOfParams);
    listOfParams.clear();
}

void AnalyticsManager::ResetLaunchState() {
    instance.Reset();
    IsAnalyticsInitied.store(false);
    OnAnalyticsInitedAction.Clear();
    listOfParams.clear();
    SessionCount = 0;
    InstallDays = 0;
    GameplayCount = 0;
    ConsecutiveDaysPlayed = 0;
    DaysSinceLastPlay = 0;
}
