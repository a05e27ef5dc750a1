/*
 * Brackets each test with known process-wide state: the constructor resets the launch state, then
 * installs the recording service and the overrides, and the destructor takes them away in reverse,
 * so the global service pointer is cleared before the member it points at is destroyed.
 */
#include "analytics/AnalyticsFixture.h"

#include "platform/device/Device.h"

namespace testing_support {

AnalyticsTest::AnalyticsTest() {
    AnalyticsManager::ResetLaunchState();
    platform::Analytics::SetCurrent(&service);
    platform::Calendar::SetNowOverride(kToday);
    platform::Calendar::SetShortDatePatternOverride(std::string("%m/%d/%Y"));
    platform::Device::SetReachabilityOverride(
        platform::NetworkReachability::ReachableViaLocalAreaNetwork);
}

AnalyticsTest::~AnalyticsTest() {
    platform::Device::SetReachabilityOverride(std::nullopt);
    platform::Calendar::SetShortDatePatternOverride(std::nullopt);
    platform::Calendar::SetNowOverride(std::nullopt);
    platform::Analytics::SetCurrent(nullptr);
    AnalyticsManager::ResetLaunchState();
}

} // namespace testing_support
