// Record dates as days of the calendar, and counting days across years.
#include <gtest/gtest.h>

#include "exchange/month_day.h"

namespace tamborix {
namespace {

// Two digits, a slash and two digits are required, with nothing after them. 02/29 counts because a
// record has no year, while 02/30 and 04/31 exist in none.
TEST(MonthDay, OnlyExactDaysOfTheCalendarCount) {
    EXPECT_EQ(month_day_of("03/14"), (MonthDay{3, 14}));
    EXPECT_EQ(month_day_of("02/29"), (MonthDay{2, 29}));
    EXPECT_EQ(month_day_of("12/31"), (MonthDay{12, 31}));
    for (const char* date : {"02/30", "04/31", "00/10", "13/01", "01/00", "1/05", "01/5", "01-05",
                             "01/05 ", "", "ab/cd"})
        EXPECT_FALSE(month_day_of(date)) << date;
    EXPECT_EQ(date_field_of({1, 5}), "01/05");
}

// Day 0 is 1 January 1970. For 1 March 2000: 30 years of 365 days, 7 leap days and 60 days of
// January and February give 11017. The date in 1600 checks numbers below zero.
TEST(MonthDay, DayNumbersAgreeWithKnownDates) {
    const struct {
        CalendarDate date;
        long number;
    } cases[] = {
        {{1970, 1, 1}, 0},        {{2000, 3, 1}, 11017},  {{2026, 12, 28}, 20815},
        {{1600, 2, 29}, -135081}, {{2028, 2, 29}, 21243},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(day_number(c.date), c.number) << c.date.year;
        EXPECT_EQ(date_of_day_number(c.number), c.date) << c.number;
    }
    // Every day of four centuries follows the one before.
    CalendarDate previous = date_of_day_number(-200000);
    // 146097 days are 400 Gregorian years, so the loop runs through 800 years, from 1422 into
    // 2222.
    for (long n = -199999; n < -200000 + 146097 * 2; ++n) {
        const CalendarDate d = date_of_day_number(n);
        const bool next_day =
            d.year == previous.year && d.month == previous.month && d.day == previous.day + 1;
        // A month that ran too long or too short fails here, since day 1 may only follow the last
        // day given by days_in_month.
        const bool next_month =
            d.day == 1 && previous.day == days_in_month(previous.year, previous.month) &&
            (d.month == previous.month + 1 ||
             (d.month == 1 && previous.month == 12 && d.year == previous.year + 1));
        ASSERT_TRUE(next_day || next_month) << n;
        ASSERT_EQ(day_number(d), n);
        previous = d;
    }
}

// 2100 divides by 100 but not by 400, so it is a common year; 2000 divides by 400 and keeps the
// 29th.
TEST(MonthDay, TheTwentyNinthOfFebruaryFallsOnTheTwentyEighthInOtherYears) {
    EXPECT_EQ(occurrence_in(2027, {2, 29}), (CalendarDate{2027, 2, 28}));
    EXPECT_EQ(occurrence_in(2028, {2, 29}), (CalendarDate{2028, 2, 29}));
    EXPECT_EQ(occurrence_in(2100, {2, 29}), (CalendarDate{2100, 2, 28}));
    EXPECT_EQ(occurrence_in(2000, {2, 29}), (CalendarDate{2000, 2, 29}));
    EXPECT_EQ(occurrence_in(2027, {3, 1}), (CalendarDate{2027, 3, 1}));
}

}  // namespace
}  // namespace tamborix
