// Days of the calendar as values: the "MM/DD" date field of a record, and
// the day a yearly occasion falls on in a given year.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

// A date stored as exactly "MM/DD" that names a day some year has (29
// February included); the forms the entry screen also takes ("1/05",
// "02/31", "00/00") name none.
std::optional<std::chrono::month_day> month_day_of(std::string_view date);
// A month and a day given as numbers, when some year has that day; numbers
// beyond a month's or a day's range are no day rather than wrapped.
std::optional<std::chrono::month_day> month_day_of(int month, int day);
// "MM/DD".
std::string date_field_of(std::chrono::month_day day);

// The day an occasion falls on in a year: 29 February is 28 February in a
// year without it, so that it is never passed over.
std::chrono::year_month_day occurrence_in(std::chrono::year year, std::chrono::month_day day);

}  // namespace tamborix
