// Fuzz target: the last-played date as the settings store may hold it, read by the launch
// report. The first byte picks the locale's short date pattern (month first, day first, year
// first, a two-digit year, month names); the rest is the stored text. Reading it must never
// crash or hang; a text that reads is a day that exists, and writing that day and reading it
// back gives the same day. The launch report then runs over the same stored text and sends
// exactly one of "gameplay" or "install_day", and a stored value it rewrites reads back.

#include "FuzzSupport.h"

#include "analytics/AnalyticsManager.h"
#include "platform/analytics/fake/RecordingAnalytics.h"
#include "platform/device/Calendar.h"
#include "platform/settings/memory/MemorySettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using platform::Calendar;
using platform::LocalDateTime;

constexpr const char* kPatterns[] = {"%m/%d/%Y", "%d.%m.%Y", "%Y-%m-%d",
                                     "%d/%m/%y", "%d %b %Y", "%Y. %m. %d."};
constexpr LocalDateTime kNow{2026, 12, 25, 15, 30, 0};

bool IsRealDay(const LocalDateTime& d) {
    namespace chr = std::chrono;
    return d.year >= 1 &&
           chr::year_month_day{chr::year{d.year}, chr::month{static_cast<unsigned>(d.month)},
                               chr::day{static_cast<unsigned>(d.day)}}
               .ok();
}

void CheckReadBack(std::string_view text) {
    const std::optional<LocalDateTime> day = Calendar::ParseShortDate(text);
    if (!day) {
        return;
    }
    if (!IsRealDay(*day) || day->hour != 0 || day->minute != 0 || day->second != 0) {
        fuzz_support::Abort("\"" + std::string(text) + "\" read as a day that does not exist");
    }
    const std::string written = Calendar::ShortDate(*day);
    if (Calendar::ParseShortDate(written) != day) {
        fuzz_support::Abort("\"" + written + "\" does not read back as the day it was written for");
    }
}

void CheckLaunchReport(std::string_view text) {
    platform::MemorySettings store;
    platform::RecordingAnalytics service;
    platform::Settings::SetCurrent(&store);
    platform::Analytics::SetCurrent(&service);
    AnalyticsManager::ResetLaunchState();
    AnalyticsManager::IsAnalyticsInitied.store(true);
    store.SetString(AnalyticsManager::kLastPlayedKey, text);

    AnalyticsManager manager;
    manager.DoAfterAnalyticsInit();

    int reports = 0;
    for (const platform::AnalyticsRecord& r : service.Records()) {
        reports += r.name == "gameplay" || r.name == "install_day" ? 1 : 0;
    }
    if (reports != 1) {
        fuzz_support::Abort("the launch report sent " + std::to_string(reports) +
                            " gameplay or install_day events");
    }
    const std::string after = store.GetString(AnalyticsManager::kLastPlayedKey);
    if (after != text && Calendar::ParseShortDate(after) != LocalDateTime{2026, 12, 25}) {
        fuzz_support::Abort("the rewritten last-played date \"" + after + "\" is not today");
    }
    platform::Analytics::SetCurrent(nullptr);
    platform::Settings::SetCurrent(nullptr);
    AnalyticsManager::ResetLaunchState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_support::QuietLog();
        Calendar::SetNowOverride(kNow);
        return true;
    }();
    (void)ready;
    if (size == 0) {
        return 0;
    }
    Calendar::SetShortDatePatternOverride(std::string(kPatterns[data[0] % std::size(kPatterns)]));
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckReadBack(text);
    CheckLaunchReport(text);
    return 0;
}
