// Record dates as days of the calendar, and the day a yearly occasion falls
// on in each year.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "runtime/civil_date.h"

namespace tamborix {
namespace {

using namespace std::chrono;

TEST(CivilDate, OnlyExactDaysOfTheCalendarCount) {
    EXPECT_EQ(month_day_of("03/14"), March / 14);
    EXPECT_EQ(month_day_of("02/29"), February / 29);
    EXPECT_EQ(month_day_of("12/31"), December / 31);
    EXPECT_EQ(month_day_of("01/01"), January / 1);
    for (const char* date : {"02/30", "04/31", "00/10", "13/01", "01/00", "1/05", "01/5", "01-05",
                             "01/05 ", "", "ab/cd", "99/99"})
        EXPECT_FALSE(month_day_of(date)) << date;
    EXPECT_EQ(date_field_of(January / 5), "01/05");
    EXPECT_EQ(date_field_of(December / 31), "12/31");
}

// A month and a day keep one byte of their number: 257 is no January, 285
// no 29th.
TEST(CivilDate, NumbersOutOfRangeAreNoDayRatherThanWrapped) {
    const struct {
        int month, day;
        std::optional<month_day> found;
    } cases[] = {
        {2, 29, February / 29},  {12, 31, December / 31}, {1, 1, January / 1},
        {2, 30, std::nullopt},   {4, 31, std::nullopt},   {0, 1, std::nullopt},
        {13, 1, std::nullopt},   {1, 0, std::nullopt},    {1, 32, std::nullopt},
        {257, 1, std::nullopt},  {1, 285, std::nullopt},  {-255, 1, std::nullopt},
        {1, -227, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(month_day_of(c.month, c.day), c.found) << c.month << "/" << c.day;
}

// The years written out by hand: 1900 and 2100 have no 29 February, 2000
// and 2400 do, as every fourth year between.
TEST(CivilDate, The29thOfFebruaryFallsOnThe28thInAYearWithoutIt) {
    const struct {
        int year;
        month_day day;
        year_month_day falls_on;
    } cases[] = {
        {2027, February / 29, 2027y / February / 28}, {2028, February / 29, 2028y / February / 29},
        {2100, February / 29, 2100y / February / 28}, {2000, February / 29, 2000y / February / 29},
        {1900, February / 29, 1900y / February / 28}, {2400, February / 29, 2400y / February / 29},
        {2024, February / 29, 2024y / February / 29}, {2026, February / 29, 2026y / February / 28},
        {2027, February / 28, 2027y / February / 28}, {2027, March / 1, 2027y / March / 1},
        {2028, December / 31, 2028y / December / 31}, {2100, January / 29, 2100y / January / 29},
    };
    for (const auto& c : cases) {
        const year_month_day found = occurrence_in(year{c.year}, c.day);
        EXPECT_EQ(found, c.falls_on)
            << c.year << " " << unsigned(c.day.month()) << "/" << unsigned(c.day.day());
        EXPECT_TRUE(found.ok());
    }
}

}  // namespace
}  // namespace tamborix
