// The look ahead: which records fall in the coming days and in what order,
// against a walk over the days with the standard library's calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/commands/upcoming.h"

namespace tamborix {
namespace {

using namespace std::chrono;

OccasionRecord record(const char* name, const char* date) {
    return {BasicString(name), BasicString(date), BasicString("NONE")};
}

const std::vector<OccasionRecord> records = {
    record("NEW YEAR", "01/01"), record("LEAP", "02/29"),  record("END FEB", "02/28"),
    record("ONE", "12/28"),      record("EVE", "12/31"),   record("TWO", "12/28"),
    record("SPRING", "03/01"),   record("THIRD", "01/03"), record("FOURTH", "01/04"),
    record("NO DAY", "02/30"),   record("SHORT", "1/05"),  record("ZERO", "00/00"),
    record("SUMMER", "07/15"),
};

// Day by day from today: each record whose month and day are the day's, or
// that is dated 29 February when the day is 28 February of a common year.
std::vector<std::string> walked(year_month_day today, int days) {
    std::vector<std::string> found;
    sys_days day{today};
    for (int away = 0; away < days; ++away, day += std::chrono::days{1}) {
        const year_month_day d{day};
        for (const auto& r : records) {
            const std::string date = r.date.str();
            char own[16];
            std::snprintf(own, sizeof own, "%02u/%02u", unsigned(d.month()), unsigned(d.day()));
            const bool leap_day_falls =
                date == "02/29" && d.month() == February && d.day() == 28d && !d.year().is_leap();
            if (date == own || leap_day_falls)
                found.push_back(r.name.str() + " " + std::to_string(away));
        }
    }
    return found;
}

std::vector<std::string> computed(year_month_day today, int days) {
    std::vector<std::string> found;
    for (const auto& coming : upcoming_occasions(records, today, days))
        found.push_back(coming.record.name.str() + " " + std::to_string(coming.days_away));
    return found;
}

TEST(Upcoming, AgreesWithAWalkOverTheDaysOfFourYears) {
    for (sys_days day = sys_days{2026y / January / 1}; day < sys_days{2030y / January / 1};
         day += std::chrono::days{1}) {
        const year_month_day today{day};
        for (const int days : {1, 2, 7, 14, 365, 366}) {
            ASSERT_EQ(computed(today, days), walked(today, days))
                << int(today.year()) << "-" << unsigned(today.month()) << "-"
                << unsigned(today.day()) << " " << days;
        }
    }
}

// A record dated in none of the window's months is passed over unread:
// every month a day of the window is in must be there.
TEST(Upcoming, TheWindowsMonthsAreThoseOfItsDays) {
    for (sys_days day = sys_days{2027y / January / 1}; day < sys_days{2029y / January / 1};
         day += std::chrono::days{1}) {
        const year_month_day today{day};
        for (const int days : {1, 2, 14, 30, 31, 60, 366}) {
            std::uint16_t expected = 0;
            for (int away = 0; away < days; ++away)
                expected |= static_cast<std::uint16_t>(
                    1u << unsigned(year_month_day{day + std::chrono::days{away}}.month()));
            ASSERT_EQ(UpcomingWindow(today, days).months(), expected)
                << int(today.year()) << "-" << unsigned(today.month()) << "-"
                << unsigned(today.day()) << " " << days;
        }
    }
}

TEST(Upcoming, TheTwentyEighthOfDecemberLooksIntoJanuary) {
    EXPECT_EQ(computed(2026y / December / 28, 7),
              (std::vector<std::string>{"ONE 0", "TWO 0", "EVE 3", "NEW YEAR 4", "THIRD 6"}));
    EXPECT_EQ(computed(2027y / February / 28, 2),
              (std::vector<std::string>{"LEAP 0", "END FEB 0", "SPRING 1"}));
    EXPECT_EQ(computed(2028y / February / 28, 2),
              (std::vector<std::string>{"END FEB 0", "LEAP 1"}));
}

struct WindowCase {
    year_month_day today;
    int days;
    const char* date;
    std::vector<int> days_away;
};

// Computed once with Python's datetime: for the year of today and the next,
// (date(y, m, d) - today).days, 29 February taken as date(y, 2, 28) where
// calendar.isleap(y) is false, kept when 0 <= away < days.
TEST(Upcoming, FallsOnTheDaysOfAnIndependentTable) {
    const WindowCase cases[] = {
        {2027y / February / 28, 1, "02/29", {0}},        {2028y / February / 28, 2, "02/29", {1}},
        {2028y / February / 29, 366, "02/29", {0, 365}}, {2028y / March / 1, 366, "02/29", {364}},
        {2100y / February / 27, 3, "02/29", {1}},        {2000y / February / 27, 3, "02/29", {2}},
        {1900y / February / 28, 1, "02/29", {0}},        {2026y / December / 28, 7, "01/03", {6}},
        {2026y / December / 31, 366, "12/31", {0, 365}}, {2027y / January / 1, 365, "12/31", {364}},
        {2027y / January / 1, 366, "01/01", {0, 365}},   {2027y / March / 1, 366, "02/29", {365}},
        {2027y / March / 1, 366, "03/01", {0}},          {2024y / January / 31, 30, "02/29", {29}},
        {2023y / January / 31, 30, "02/29", {28}},       {2027y / December / 30, 62, "02/29", {61}},
        {2099y / March / 1, 366, "02/29", {364}},        {2028y / February / 28, 1, "02/28", {0}},
        {2027y / February / 28, 366, "02/30", {}},       {2027y / January / 5, 366, "1/05", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> found;
        UpcomingWindow(c.today, c.days).falls(c.date, [&](int away) { found.push_back(away); });
        EXPECT_EQ(found, c.days_away)
            << c.date << " from " << int(c.today.year()) << "-" << unsigned(c.today.month()) << "-"
            << unsigned(c.today.day()) << " for " << c.days;
    }
}

TEST(Upcoming, DistancesAndDaysAsTyped) {
    EXPECT_EQ(days_away_text(0), "today");
    EXPECT_EQ(days_away_text(1), "tomorrow");
    EXPECT_EQ(days_away_text(5), "in 5 days");
    EXPECT_EQ(days_away_text(365), "in 365 days");
    EXPECT_EQ(parse_days("1"), 1);
    EXPECT_EQ(parse_days("014"), 14);
    EXPECT_EQ(parse_days("366"), 366);
    for (const char* typed : {"0", "367", "", "-1", "7d", "1000", " 7"})
        EXPECT_FALSE(parse_days(typed)) << typed;
}

}  // namespace
}  // namespace tamborix
