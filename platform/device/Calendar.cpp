/*
 * Reads the local clock, writes and reads short dates by the device's locale, and counts days
 * between dates. ShortDate and ParseShortDate take their pattern from ShortDatePattern, so both
 * follow the same field order. Two file-wide overrides can replace the clock and the pattern;
 * without them the locale is resolved from the environment on first use and then kept. Day counts
 * work on civil dates with no time zone, so daylight saving changes do not shift them.
 */
#include "platform/device/Calendar.h"

#include "platform/log/Log.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace platform {
namespace {

namespace chr = std::chrono;

std::optional<LocalDateTime> gNowOverride;
std::optional<std::string> gPatternOverride;

// The device's time locale, resolved once: the short date pattern and, for month or weekday
// names a pattern may hold, the locale itself (null for the C rules).
struct DeviceLocale {
    std::string pattern = Calendar::kInvariantShortDate;
    locale_t locale = nullptr;
};

// The order is the C library's own precedence: LC_ALL beats LC_TIME, which beats LANG. A variable
// set to an empty string counts as unset.
std::string LocaleNameFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "C";
}

// The prefix test catches names such as "C.UTF-8". All of these keep the default pattern and a
// null locale.
bool IsPlainCLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.substr(0, 2) == "C.";
}

DeviceLocale ResolveDeviceLocale() {
    DeviceLocale result;
    const std::string name = LocaleNameFromEnvironment();
    if (IsPlainCLocale(name)) {
        return result;
    }
    locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        Log::Warning("calendar: the locale \"" + name +
                     "\" is not installed; dates use the month/day/year form");
        return result;
    }
    const char* pattern = nl_langinfo_l(D_FMT, locale);
    if (pattern == nullptr || pattern[0] == '\0') {
        freelocale(locale);
        return result;
    }
    // Copies the text, since the pointer from nl_langinfo_l belongs to the locale object.
    result.pattern = pattern;
    result.locale = locale; // kept for the whole run
    return result;
}

// The static is filled on the first call, so changes to the environment after that have no effect.
const DeviceLocale& TheDeviceLocale() {
    static const DeviceLocale locale = ResolveDeviceLocale();
    return locale;
}

// Runs the C time functions under the device's locale while alive (pinned patterns use the C
// rules), so month names in a pattern come out in the locale's language.
class ScopedTimeLocale {
public:
    ScopedTimeLocale() {
        if (!gPatternOverride && TheDeviceLocale().locale != nullptr) {
            // uselocale changes the calling thread only and returns what was in force, which the
            // destructor puts back. A null previous_ means nothing was switched.
            previous_ = uselocale(TheDeviceLocale().locale);
        }
    }
    ~ScopedTimeLocale() {
        if (previous_ != static_cast<locale_t>(nullptr)) {
            uselocale(previous_);
        }
    }
    ScopedTimeLocale(const ScopedTimeLocale&) = delete;
    ScopedTimeLocale& operator=(const ScopedTimeLocale&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Does no checking: an impossible date such as 31 April is built as given, and ok() on the result
// tells.
chr::year_month_day ToCivil(int year, int month, int day) {
    return chr::year_month_day{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                               chr::day{static_cast<unsigned>(day)}};
}

std::tm ToTm(const LocalDateTime& m) {
    std::tm tm{};
    tm.tm_year = m.year - 1900;
    tm.tm_mon = m.month - 1;
    tm.tm_mday = m.day;
    tm.tm_hour = m.hour;
    tm.tm_min = m.minute;
    tm.tm_sec = m.second;
    // strftime prints the weekday and day of the year from these fields and does not work them out
    // itself. The day of the year counts from 0, so 1 March 2023 gives 31 + 28 = 59.
    const chr::sys_days days{ToCivil(m.year, m.month, m.day)};
    tm.tm_wday = static_cast<int>(chr::weekday{days}.c_encoding());
    const chr::sys_days newYear{ToCivil(m.year, 1, 1)};
    tm.tm_yday = static_cast<int>((days - newYear).count());
    return tm;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

LocalDateTime Calendar::Now() {
    if (gNowOverride) {
        return *gNowOverride;
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C fields count years from 1900 and months from 0. A leap second, reported as 60, is held
    // at 59.
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour,        tm.tm_min,     tm.tm_sec > 59 ? 59 : tm.tm_sec};
}

void Calendar::SetNowOverride(std::optional<LocalDateTime> now) {
    gNowOverride = now;
}

std::string Calendar::ShortDatePattern() {
    return gPatternOverride ? *gPatternOverride : TheDeviceLocale().pattern;
}

void Calendar::SetShortDatePatternOverride(std::optional<std::string> pattern) {
    gPatternOverride = std::move(pattern);
}

std::string Calendar::ShortDate(const LocalDateTime& moment) {
    const std::string pattern = ShortDatePattern();
    const std::tm tm = ToTm(moment);
    ScopedTimeLocale scoped;
    char buffer[128];
    // strftime returns 0 when the text does not fit the buffer, and the result is then an empty
    // string.
    const size_t length = std::strftime(buffer, sizeof buffer, pattern.c_str(), &tm);
    return std::string(buffer, length);
}

std::optional<LocalDateTime> Calendar::ParseShortDate(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt; // the C parser would stop at it and read only the part before
    }
    const std::string copy(text); // strptime needs a terminated string
    const std::string pattern = ShortDatePattern();
    std::tm tm{};
    tm.tm_mday = 0; // stays 0, an impossible day, if the pattern has no day
    const char* rest = nullptr;
    {
        ScopedTimeLocale scoped;
        rest = strptime(copy.c_str(), pattern.c_str(), &tm);
    }
    if (rest == nullptr) {
        return std::nullopt;
    }
    // Blanks after the date are accepted; anything else left over makes the whole text fail.
    while (IsSpace(*rest)) {
        ++rest;
    }
    if (*rest != '\0') {
        return std::nullopt;
    }
    const int year = tm.tm_year + 1900;
    // strptime checks the day only against 1 to 31, so 29 February 2023 gets this far and is
    // refused here.
    if (year < 1 || !ToCivil(year, tm.tm_mon + 1, tm.tm_mday).ok()) {
        return std::nullopt;
    }
    return LocalDateTime{year, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
}

// 1 January of year 1 is day 0, and 1 January of year 2 is day 365.
int64_t Calendar::DayNumber(int year, int month, int day) {
    const chr::sys_days date{ToCivil(year, month, day)};
    const chr::sys_days first{ToCivil(1, 1, 1)};
    return (date - first).count();
}

int64_t Calendar::WholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to) {
    constexpr int64_t kDay = 86400;
    const auto secondsOfDay = [](const LocalDateTime& m) {
        return int64_t{m.hour} * 3600 + int64_t{m.minute} * 60 + m.second;
    };
    // From 18:00 on the 10th to 12:00 on the 12th is 2 * 86400 + 43200 - 64800 = 151200 seconds,
    // or 1.75 days, giving 1. With the two swapped the result is -1.
    const int64_t seconds =
        (DayNumber(to.year, to.month, to.day) - DayNumber(from.year, from.month, from.day)) * kDay +
        secondsOfDay(to) - secondsOfDay(from);
    return seconds / kDay; // integer division truncates toward zero
}

} // namespace platform
