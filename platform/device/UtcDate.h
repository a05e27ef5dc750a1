#pragma once
// Calendar dates in Coordinated Universal Time, for what every player on earth shares on one
// day (the daily tunnel): today's UTC date, its "YYYY-MM-DD" text and day arithmetic. Tests
// pin the date. All calls come from the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct UtcDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    bool operator==(const UtcDate&) const = default;
};

// Today's date on the UTC clock, or the pinned one.
UtcDate UtcToday();
// Tests pin the date; nullopt goes back to the system clock.
void SetUtcTodayOverride(std::optional<UtcDate> date);

// "2027-01-03".
std::string IsoDate(const UtcDate& date);
// Reads exactly "YYYY-MM-DD" (year 1 to 9999) naming a day that exists; nothing otherwise.
std::optional<UtcDate> ParseIsoDate(std::string_view text);
// Days since 1 January of year 1 (day 0); the inverse of DateOfDayNumber.
int64_t DayNumberOf(const UtcDate& date);
UtcDate DateOfDayNumber(int64_t days);
// `date` moved by `days` (negative: earlier).
UtcDate AddDays(const UtcDate& date, int days);

} // namespace platform
