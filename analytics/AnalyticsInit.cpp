/*
 * Carries the launch from the first reachability test to the report in steps: Start runs the test,
 * success starts the dependency check, and the check's completion opens the manager's gate. Update
 * polls that atomic flag, because the completion may run on another thread, and then schedules
 * HideLoading, which calls the live manager.
 */
#include "analytics/AnalyticsInit.h"

#include "analytics/AnalyticsManager.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

using platform::Log;

void AnalyticsInit::Describe(platform::TypeBuilder<AnalyticsInit>& t) {
    t.Field("showLoading", &AnalyticsInit::showLoading);
    t.Field("isOneTime", &AnalyticsInit::isOneTime);
    // Update passes this same string to Invoke, so the two must change together.
    t.Op("HideLoading", &AnalyticsInit::HideLoading);
}

void AnalyticsInit::Awake() {
    gameObject().DontDestroyOnLoad(); // the report comes seconds after the start scene is gone
}

void AnalyticsInit::Start() {
    StartCoroutine(CheckInternetConnection());
}

platform::Routine AnalyticsInit::CheckInternetConnection() {
    Log::Info("Checking Internet Connection !");
    if (platform::Device::InternetReachability() != platform::NetworkReachability::NotReachable) {
        Log::Info("Internet is Connected !");
        InitializeAnalytics();
        co_return;
    }
    Log::Info("Internet is not Connected");
    co_await platform::WaitForSeconds{kRetrySeconds};
    StartCoroutine(CheckInternetConnection());
}

void AnalyticsInit::InitializeAnalytics() {
    platform::Analytics::Current().CheckAndFixDependenciesAsync(
        [](platform::DependencyStatus status) {
            if (status != platform::DependencyStatus::Available) {
                Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                           platform::DependencyStatusName(status));
                return;
            }
            // Must come before the queued work is fired: queued senders call gated methods
            // themselves, and with the flag still false those inner calls would join the queue
            // again instead of sending.
            AnalyticsManager::IsAnalyticsInitied.store(true);
            platform::Analytics::Current().DefaultInstance();
            AnalyticsManager::FireAnalyticsInitedAction();
        });
}

void AnalyticsInit::Update() {
    if (showLoading && AnalyticsManager::IsAnalyticsInitied.load()) {
        showLoading = false;
        Invoke("HideLoading", kReportDelaySeconds);
    }
}

void AnalyticsInit::HideLoading() {
    if (!isOneTime) {
        return;
    }
    // Cleared before the manager is looked up, so a launch with no live manager uses up the report
    // too.
    isOneTime = false;
    if (AnalyticsManager* manager = AnalyticsManager::instance.Get()) {
        manager->DoAfterAnalyticsInit();
    } else {
        Log::Warning("analytics: no live AnalyticsManager; this launch report is skipped");
    }
}
