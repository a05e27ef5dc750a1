#pragma once
// The analytics service: a dependency check that brings it up, events by name with or without
// typed parameters, the standard app-open event and user properties. Results are never
// reported back; a backend that cannot deliver drops quietly.
//
// Threads: the dependency check's completion may run on a worker thread, and the game's queued
// analytics work runs inside it, so every backend accepts events and user properties from any
// thread. A backend must not be destroyed while a completion it started is still running:
// backends wait for their own workers when they go.
//
// Without a backend installed, Current() is a do-nothing service whose dependency check fails
// at once, so a tool or test that never set one sends nothing and never waits.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// The dependency check's result: one success value, several failures.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther
};
const char* DependencyStatusName(DependencyStatus status);

// One event parameter: a name and a 64-bit integer, a double or a string.
struct AnalyticsParameter {
    std::string name;
    std::variant<int64_t, double, std::string> value;
};

class Analytics {
public:
    // The standard app-open event's name.
    static constexpr const char* kAppOpenEvent = "app_open";

    using CheckCompletion = std::function<void(DependencyStatus)>;

    virtual ~Analytics() = default;

    // Checks and, where it can, repairs what the service needs. Returns at once; `completion`
    // runs once with the result, possibly on another thread, possibly before this returns.
    virtual void CheckAndFixDependenciesAsync(CheckCompletion completion) {
        completion(DependencyStatus::UnavailableOther);
    }
    // The service's default application instance is made on first request (after a successful
    // check); nothing else needs it here.
    virtual void DefaultInstance() {}

    virtual void LogEvent(std::string_view /*name*/) {}
    virtual void LogEvent(std::string_view /*name*/,
                          std::span<const AnalyticsParameter> /*parameters*/) {}
    virtual std::string_view AppOpenEventName() const { return kAppOpenEvent; }
    virtual void SetUserProperty(std::string_view /*name*/, std::string_view /*value*/) {}

    // The service the game uses; app/ installs it before the first scene loads. Safe to read
    // from any thread.
    static Analytics& Current();
    static void SetCurrent(Analytics* analytics);
};

} // namespace platform
