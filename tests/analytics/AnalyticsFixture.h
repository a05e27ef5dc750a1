#pragma once
// What the analytics tests share: every type registered, an in-memory store, the recording
// analytics service installed, a fresh launch's analytics state, the clock pinned at
// 25 December 2026 15:30 and the locale's short date pinned to month/day/year.

#include "analytics/AnalyticsManager.h"
#include "common/GameEnvironment.h"
#include "platform/analytics/fake/RecordingAnalytics.h"
#include "platform/device/Calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

class AnalyticsTest : public ::testing::Test {
protected:
    static constexpr platform::LocalDateTime kToday{2026, 12, 25, 15, 30, 0};
    static constexpr const char* kTodayText = "12/25/2026";

    AnalyticsTest();
    ~AnalyticsTest() override;

    // The readiness the start-up's completion step gives.
    static void MarkReady() { AnalyticsManager::IsAnalyticsInitied.store(true); }
    std::vector<std::string> Sent() const { return service.Texts(); }

    GameEnvironment env{7};
    platform::RecordingAnalytics service;
};

} // namespace testing_support
