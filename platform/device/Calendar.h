#pragma once
// The device's local calendar: the local date and time on its clock, and dates written in the
// current locale's short date form. The game keeps dates as that text (the last-played day),
// so writing and reading follow the same locale rules; a text written under another locale
// may not read back, and the caller decides what that means.
//
// The locale is the one the device is set to (LC_ALL, else LC_TIME, else LANG). The plain C
// and POSIX locales get month/day/four-digit-year, since their own form has a two-digit year
// that stops reading back correctly after 2068. Tests pin both the clock and the locale's
// short date pattern. All calls come from the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A wall-clock moment in local time, proleptic Gregorian calendar, year 1 onwards.
struct LocalDateTime {
    int year = 1;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

class Calendar {
public:
    // The short date pattern the C and POSIX locales use (strftime form).
    static constexpr const char* kInvariantShortDate = "%m/%d/%Y";

    // The local date and time now.
    static LocalDateTime Now();
    // Tests pin the clock; nullopt goes back to the device's clock.
    static void SetNowOverride(std::optional<LocalDateTime> now);

    // The current locale's short date pattern, in strftime form ("%d.%m.%Y", "%m/%d/%Y" ...).
    static std::string ShortDatePattern();
    // Tests pin the locale's short date pattern; nullopt goes back to the device's locale.
    static void SetShortDatePatternOverride(std::optional<std::string> pattern);

    // The date part of `moment` in the current locale's short date form.
    static std::string ShortDate(const LocalDateTime& moment);
    // Reads a text in the current locale's short date form (surrounding spaces allowed) as
    // midnight of that day. Nothing for empty text, text of another form, trailing text, or
    // a day that does not exist (31 April).
    static std::optional<LocalDateTime> ParseShortDate(std::string_view text);

    // 1 January of year 1 at 00:00, the earliest moment the calendar holds.
    static constexpr LocalDateTime Earliest() { return LocalDateTime{}; }
    // Days from 1 January of year 1 (day 0) to the given date.
    static int64_t DayNumber(int year, int month, int day);
    // The whole days from `from` to `to`, truncated toward zero: 23 hours is 0 days, -25
    // hours is -1.
    static int64_t WholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to);
};

} // namespace platform
