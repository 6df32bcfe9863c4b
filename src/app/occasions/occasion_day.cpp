#include "app/occasions/occasion_day.h"

#include <charconv>
#include <chrono>

namespace tamborix {

bool in_month(const BasicString& record_date, const BasicString& reference) {
    return compare_strings(left_part(record_date, 2), left_part(reference, 2)) ==
           StringCompareResult::Equal;
}

bool on_day(const BasicString& record_date, const BasicString& reference) {
    return compare_strings(right_part(record_date, 2), middle_part(reference, 4, 2)) ==
           StringCompareResult::Equal;
}

namespace {

bool is_leap_year(const BasicString& today) {
    const std::string_view digits = today.bytes().substr(6, 4);
    int year = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
    return failure == std::errc{} && std::chrono::year(year).is_leap();
}

}  // namespace

bool falls_today(const BasicString& record_date, const BasicString& today) {
    if (on_day(record_date, today)) return true;
    return today.size() == 10 && left_part(today, 5) == BasicString("02-28") &&
           !is_leap_year(today) && right_part(record_date, 2) == BasicString("29");
}

}  // namespace tamborix
