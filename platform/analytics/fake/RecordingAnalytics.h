#pragma once
// The analytics service of the tests: it records every event and user property in the order
// they came, from any thread, and lets the test decide how the dependency check ends.
//
// By default a check waits until the test calls CompleteCheck, which runs the completion on a
// worker thread and returns once it has finished, so the test sees its effects without races.
// With SetAutoResult a check completes at once, again on a worker thread that the check call
// waits for.

#include "platform/analytics/Analytics.h"

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

struct AnalyticsRecord {
    enum class Kind { Event, UserProperty };
    Kind kind = Kind::Event;
    std::string name;
    std::vector<AnalyticsParameter> parameters; // events
    std::string value;                          // user properties
};

// "event install_day count:int=1 day_count:int=1", "user session_count=1": one line a record,
// so tests compare lists of texts.
std::string RecordText(const AnalyticsRecord& record);

class RecordingAnalytics final : public Analytics {
public:
    RecordingAnalytics() = default;
    ~RecordingAnalytics() override = default;
    RecordingAnalytics(const RecordingAnalytics&) = delete;
    RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;

    void CheckAndFixDependenciesAsync(CheckCompletion completion) override;
    void DefaultInstance() override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;

    // Every later check completes at once with `status`; nullopt makes checks wait again.
    void SetAutoResult(std::optional<DependencyStatus> status);
    // Runs the oldest waiting check's completion on a worker thread and waits for it. False
    // when no check is waiting.
    bool CompleteCheck(DependencyStatus status);
    int ChecksStarted() const;
    int ChecksWaiting() const;
    int DefaultInstanceRequests() const;
    // True when every completion so far ran on a thread other than the one that started the
    // check.
    bool CompletionsRanOnWorkers() const;

    std::vector<AnalyticsRecord> Records() const;
    // RecordText of each record.
    std::vector<std::string> Texts() const;
    void ClearRecords();

private:
    void Add(AnalyticsRecord record);
    void RunOnWorker(const CheckCompletion& completion, DependencyStatus status,
                     std::thread::id caller);

    mutable std::mutex mutex_;
    std::vector<AnalyticsRecord> records_;
    std::vector<std::pair<CheckCompletion, std::thread::id>> waiting_;
    std::optional<DependencyStatus> autoResult_;
    int checksStarted_ = 0;
    int defaultInstances_ = 0;
    bool offCaller_ = true;
};

} // namespace platform
