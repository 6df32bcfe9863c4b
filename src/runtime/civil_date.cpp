/*
 * Converts between "MM/DD" text and calendar days, and places a yearly day in a given year. Text
 * is checked for its shape first, then its numbers go through the same range and calendar checks
 * as numbers given directly.
 */
#include "runtime/civil_date.h"

namespace tamborix {

using namespace std::chrono;

std::optional<month_day> month_day_of(std::string_view date) {
    const auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
    // The size test comes first because digit() indexes the text without a bounds check.
    if (date.size() != 5 || date[2] != '/' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return std::nullopt;
    return month_day_of((date[0] - '0') * 10 + (date[1] - '0'),
                        (date[3] - '0') * 10 + (date[4] - '0'));
}

std::optional<month_day> month_day_of(int in_month, int on_day) {
    // month and day keep a byte of their number: 257 would be January.
    if (in_month < 1 || in_month > 12 || on_day < 1 || on_day > 31) return std::nullopt;
    const month_day found{month(static_cast<unsigned>(in_month)),
                          day(static_cast<unsigned>(on_day))};
    // Without a year, ok() accepts 02/29 but refuses 02/30 and 04/31.
    if (!found.ok()) return std::nullopt;
    return found;
}

std::string date_field_of(month_day day) {
    const unsigned m = static_cast<unsigned>(day.month());
    const unsigned d = static_cast<unsigned>(day.day());
    return {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '/',
            static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
}

year_month_day occurrence_in(year in, month_day day) {
    // Only 29 February can be missing from a year, so any other valid day passes through
    // unchanged.
    if (day == February / 29 && !in.is_leap()) return in / February / 28;
    return in / day;
}

}  // namespace tamborix
