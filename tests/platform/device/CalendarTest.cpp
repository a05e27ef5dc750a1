// The local calendar: short dates written and read under one locale's rules, dates that must
// not read, and whole days counted the way the launch report counts them.

#include "platform/device/Calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::Calendar;
using platform::LocalDateTime;

class CalendarTest : public ::testing::Test {
protected:
    void TearDown() override {
        Calendar::SetShortDatePatternOverride(std::nullopt);
        Calendar::SetNowOverride(std::nullopt);
    }
};

TEST_F(CalendarTest, ShortDatesReadBackUnderEachLocalesRules) {
    struct Case {
        const char* pattern;
        LocalDateTime moment;
        const char* text;
    };
    const Case cases[] = {
        {"%m/%d/%Y", {2025, 7, 14, 15, 30, 0}, "07/14/2025"}, // month first
        {"%d.%m.%Y", {2025, 7, 14, 15, 30, 0}, "14.07.2025"}, // day first
        {"%Y-%m-%d", {2025, 7, 4, 0, 0, 0}, "2025-07-04"},    // year first
        {"%d/%m/%y", {2025, 12, 31, 23, 59, 59}, "31/12/25"}, // two-digit year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Calendar::SetShortDatePatternOverride(std::string(c.pattern));
        EXPECT_EQ(Calendar::ShortDate(c.moment), c.text);
        const std::optional<LocalDateTime> back = Calendar::ParseShortDate(c.text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, (LocalDateTime{c.moment.year, c.moment.month, c.moment.day, 0, 0, 0}));
    }
}

TEST_F(CalendarTest, TextThatIsNotADayInThisLocaleDoesNotRead) {
    Calendar::SetShortDatePatternOverride(std::string("%m/%d/%Y"));
    for (const char* text : {"", "   ", "garbage", "14.07.2025", "13/01/2025", "02/30/2025",
                             "04/31/2025", "07/14/2025 junk", "07/14", "0/14/2025"}) {
        EXPECT_FALSE(Calendar::ParseShortDate(text).has_value()) << '"' << text << '"';
    }
    EXPECT_FALSE(Calendar::ParseShortDate(std::string("07/14/2025\0junk", 15)).has_value());
    EXPECT_TRUE(Calendar::ParseShortDate(" 7/14/2025 ").has_value()); // spaces, one digit
    EXPECT_TRUE(Calendar::ParseShortDate("02/29/2024").has_value());  // a leap day
    EXPECT_FALSE(Calendar::ParseShortDate("02/29/2100").has_value()); // not a leap year
}

TEST_F(CalendarTest, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
    EXPECT_EQ(Calendar::DayNumber(1, 1, 1), 0);
    EXPECT_EQ(Calendar::DayNumber(1, 12, 31), 364);
    EXPECT_EQ(Calendar::DayNumber(2026, 12, 25), 739974);
    EXPECT_EQ(Calendar::DayNumber(2000, 3, 1) - Calendar::DayNumber(2000, 2, 28), 2);
    EXPECT_EQ(Calendar::DayNumber(1900, 3, 1) - Calendar::DayNumber(1900, 2, 28), 1);
}

TEST_F(CalendarTest, WholeDaysAreTruncatedTowardZero) {
    struct Case {
        LocalDateTime from;
        LocalDateTime to;
        int64_t days;
    };
    const Case cases[] = {
        {{2026, 12, 25}, {2026, 12, 25, 23, 59, 59}, 0}, // later the same day
        {{2026, 12, 25}, {2026, 12, 26, 0, 0, 0}, 1},    // the next day at midnight
        {{2026, 12, 25}, {2026, 12, 26, 23, 59, 59}, 1}, // the next day, late
        {{2026, 12, 31}, {2027, 1, 5, 8, 0, 0}, 5},      // across the year's end
        {{2026, 12, 26}, {2026, 12, 25, 15, 0, 0}, 0},   // 9 hours back
        {{2026, 12, 27}, {2026, 12, 25, 15, 0, 0}, -1},  // 33 hours back
        {{1, 1, 1}, {2026, 12, 25, 12, 0, 0}, 739974},   // from the earliest day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Calendar::WholeDaysBetween(c.from, c.to), c.days)
            << c.from.year << "-" << c.from.month << "-" << c.from.day << " to " << c.to.year << "-"
            << c.to.month << "-" << c.to.day << " " << c.to.hour << "h";
    }
}

TEST_F(CalendarTest, ThePinnedClockIsWhatNowReads) {
    const LocalDateTime pinned{2030, 2, 3, 4, 5, 6};
    Calendar::SetNowOverride(pinned);
    EXPECT_EQ(Calendar::Now(), pinned);
    Calendar::SetNowOverride(std::nullopt);
    const LocalDateTime now = Calendar::Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
}

} // namespace
