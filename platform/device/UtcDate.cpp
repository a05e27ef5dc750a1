/*
 * Supplies today's UTC date, converts dates to and from ISO text, and moves them by days.
 * Arithmetic goes through a day number, so month lengths and leap years need no handling in
 * AddDays. A pinned date replaces the clock in UtcToday alone.
 */
#include "platform/device/UtcDate.h"

#include "platform/device/Calendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

std::optional<UtcDate> gOverride;

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The caller must have checked the length. Signs and spaces are refused.
bool Digits(std::string_view text, size_t from, size_t count, int& out) {
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

UtcDate UtcToday() {
    if (gOverride) {
        return *gOverride;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm counts years from 1900 and months from 0.
    return UtcDate{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

void SetUtcTodayOverride(std::optional<UtcDate> date) {
    gOverride = date;
}

std::string IsoDate(const UtcDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::optional<UtcDate> ParseIsoDate(std::string_view text) {
    UtcDate date;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4, date.year) ||
        !Digits(text, 5, 2, date.month) || !Digits(text, 8, 2, date.day)) {
        return std::nullopt;
    }
    // The month is tested before DaysIn uses it.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysIn(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

int64_t DayNumberOf(const UtcDate& date) {
    return Calendar::DayNumber(date.year, date.month, date.day);
}

UtcDate DateOfDayNumber(int64_t days) {
    namespace chr = std::chrono;
    const chr::sys_days first{chr::year{1} / chr::January / 1};
    // Day 31 is 1 February of year 1.
    const chr::year_month_day date{first + chr::days{days}};
    return UtcDate{static_cast<int>(date.year()), static_cast<int>(unsigned{date.month()}),
                   static_cast<int>(unsigned{date.day()})};
}

UtcDate AddDays(const UtcDate& date, int days) {
    // 2024-02-28 plus 2 gives 2024-03-01.
    return DateOfDayNumber(DayNumberOf(date) + days);
}

} // namespace platform
