/*
 * Keeps analytics calls in memory and ends dependency checks when told to. A check either joins
 * the waiting list until CompleteCheck takes it, or ends at once with the preset result; both ways
 * go through RunOnWorker. One mutex guards all the state and is released before a completion runs,
 * so a completion may itself log events or start another check. Events and user properties both
 * pass through Add, which keeps them in order of arrival.
 */
#include "platform/analytics/fake/RecordingAnalytics.h"
#include "platform/portable/Charconv.h"

#include <charconv>

namespace platform {
namespace {

// The type is part of the text, so an int64_t of 1 gives "int=1" and cannot match the text of a
// double.
std::string ValueText(const AnalyticsParameter& p) {
    if (const auto* i = std::get_if<int64_t>(&p.value)) {
        return "int=" + std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&p.value)) {
        char buffer[32];
        const auto result = FloatToChars(buffer, buffer + sizeof buffer, *d);
        return "double=" + std::string(buffer, result.ptr);
    }
    return "string=" + std::get<std::string>(p.value);
}

} // namespace

std::string RecordText(const AnalyticsRecord& record) {
    if (record.kind == AnalyticsRecord::Kind::UserProperty) {
        return "user " + record.name + "=" + record.value;
    }
    std::string text = "event " + record.name;
    for (const AnalyticsParameter& p : record.parameters) {
        text += " " + p.name + ":" + ValueText(p);
    }
    return text;
}

void RecordingAnalytics::CheckAndFixDependenciesAsync(CheckCompletion completion) {
    std::optional<DependencyStatus> result;
    {
        std::lock_guard lock(mutex_);
        ++checksStarted_;
        result = autoResult_;
        if (!result) {
            // The completion is moved only on this path, which returns, so the call after the lock
            // still has it intact.
            waiting_.emplace_back(std::move(completion), std::this_thread::get_id());
            return;
        }
    }
    RunOnWorker(completion, *result, std::this_thread::get_id());
}

void RecordingAnalytics::RunOnWorker(const CheckCompletion& completion, DependencyStatus status,
                                     std::thread::id caller) {
    // Capturing by reference holds because the join keeps this frame alive until the worker ends.
    // The caller must not hold mutex_: the worker may lock it, and the join would then wait
    // forever.
    std::thread worker([&] {
        if (std::this_thread::get_id() == caller) {
            std::lock_guard lock(mutex_);
            offCaller_ = false;
        }
        completion(status);
    });
    worker.join();
}

bool RecordingAnalytics::CompleteCheck(DependencyStatus status) {
    std::pair<CheckCompletion, std::thread::id> check;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            return false;
        }
        // The check leaves the list before its completion runs, so a check started from inside the
        // completion queues behind the others.
        check = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
    }
    RunOnWorker(check.first, status, check.second);
    return true;
}

void RecordingAnalytics::DefaultInstance() {
    std::lock_guard lock(mutex_);
    ++defaultInstances_;
}

void RecordingAnalytics::LogEvent(std::string_view name) {
    Add({AnalyticsRecord::Kind::Event, std::string(name), {}, {}});
}

void RecordingAnalytics::LogEvent(std::string_view name,
                                  std::span<const AnalyticsParameter> parameters) {
    Add({AnalyticsRecord::Kind::Event,
         std::string(name),
         std::vector<AnalyticsParameter>(parameters.begin(), parameters.end()),
         {}});
}

void RecordingAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
    Add({AnalyticsRecord::Kind::UserProperty, std::string(name), {}, std::string(value)});
}

void RecordingAnalytics::SetAutoResult(std::optional<DependencyStatus> status) {
    std::lock_guard lock(mutex_);
    // Checks already waiting are not ended by this; they still need CompleteCheck.
    autoResult_ = status;
}

int RecordingAnalytics::ChecksStarted() const {
    std::lock_guard lock(mutex_);
    return checksStarted_;
}

int RecordingAnalytics::ChecksWaiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiting_.size());
}

int RecordingAnalytics::DefaultInstanceRequests() const {
    std::lock_guard lock(mutex_);
    return defaultInstances_;
}

bool RecordingAnalytics::CompletionsRanOnWorkers() const {
    std::lock_guard lock(mutex_);
    // Starts true and is only ever cleared, so it is also true before any completion has run.
    return offCaller_;
}

std::vector<AnalyticsRecord> RecordingAnalytics::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> RecordingAnalytics::Texts() const {
    std::vector<std::string> texts;
    // Records returns a copy made under the lock. Locking here too would deadlock, as std::mutex
    // is not recursive.
    for (const AnalyticsRecord& r : Records()) {
        texts.push_back(RecordText(r));
    }
    return texts;
}

void RecordingAnalytics::ClearRecords() {
    std::lock_guard lock(mutex_);
    // The counters and the waiting checks stay as they are.
    records_.clear();
}

void RecordingAnalytics::Add(AnalyticsRecord record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

} // namespace platform
