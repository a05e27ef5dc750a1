// The daily tunnel's dates: "YYYY-MM-DD" text read strictly, and day arithmetic across
// months, years and leap days.

#include "platform/device/UtcDate.h"

#include <gtest/gtest.h>

namespace {

using platform::UtcDate;

// Reads and writes dates as text, adds days across calendar boundaries and pins today's date. Only
// the last test changes shared state, and it releases the pin itself.
TEST(UtcDate, TextReadsOnlyRealDaysInTheOneForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    // 2023-02-29 has the right form but names no day, while 2027-1-03 names a day in the wrong
    // form; both must fail.
    const Case cases[] = {
        {"2027-01-03", true},   {"2024-02-29", true},   {"2023-02-29", false},
        {"2027-04-31", false},  {"2027-13-01", false},  {"2027-00-10", false},
        {"0000-01-01", false},  {"2027-1-03", false},   {"2027/01/03", false},
        {" 2027-01-03", false}, {"2027-01-03x", false}, {"", false},
    };
    for (const Case& c : cases) {
        const auto date = platform::ParseIsoDate(c.text);
        EXPECT_EQ(date.has_value(), c.valid) << c.text;
        // A date that reads must also print back as the very text it came from.
        if (date) {
            EXPECT_EQ(platform::IsoDate(*date), c.text);
        }
    }
}

TEST(UtcDate, DaysAddAcrossMonthsYearsAndLeapDays) {
    struct Case {
        UtcDate from;
        int days;
        UtcDate to;
    };
    // In the first row, 3 days back from 3 January reach 31 December and 26 more reach 5 December.
    const Case cases[] = {
        {{2027, 1, 3}, -29, {2026, 12, 5}}, {{2024, 2, 28}, 1, {2024, 2, 29}},
        {{2023, 2, 28}, 1, {2023, 3, 1}},   {{2026, 12, 31}, 1, {2027, 1, 1}},
        {{2027, 3, 1}, -1, {2027, 2, 28}},  {{1970, 1, 1}, 0, {1970, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::AddDays(c.from, c.days), c.to)
            << platform::IsoDate(c.from) << " " << c.days;
    }
}

TEST(UtcDate, APinnedDayIsTodayUntilReleased) {
    platform::SetUtcTodayOverride(UtcDate{2027, 1, 3});
    EXPECT_EQ(platform::UtcToday(), (UtcDate{2027, 1, 3}));
    // Once released, today comes from the real clock, so only a lower bound on the year can be
    // checked.
    platform::SetUtcTodayOverride(std::nullopt);
    EXPECT_GE(platform::UtcToday().year, 2024);
}

} // namespace
