// The day of the year a record's date names, and the calendar around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

struct MonthDay {
    int month = 0;  // 1-12
    int day = 0;    // 1 to the month's longest length, 29 in February
    friend bool operator==(const MonthDay&, const MonthDay&) = default;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);
// Whether the pair is a day some year has (29 February included).
bool is_month_day(int month, int day);

// A date stored as exactly "MM/DD" that names a day of the calendar; the
// forms the entry screen also takes ("1/05", "02/31", "00/00") name none.
std::optional<MonthDay> month_day_of(std::string_view date);
// "MM/DD".
std::string date_field_of(MonthDay day);

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// Days since 1 January 1970 (proleptic Gregorian calendar), and back.
long day_number(CalendarDate date);
CalendarDate date_of_day_number(long days);

// The day an occasion falls on in a year: 29 February is 28 February in a
// year without it.
CalendarDate occurrence_in(int year, MonthDay day);

}  // namespace tamborix
