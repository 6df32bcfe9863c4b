/*
 * Picks the records a listing shows and marks by cutting characters out of their date text at
 * fixed positions. A reference holding a calendar date is settled by day arithmetic, one holding
 * typed text by plain string comparison.
 */
#include "app/occasions/occasion_day.h"

#include "runtime/civil_date.h"

namespace tamborix {

using namespace std::chrono;

BasicString month_field_of(month of) {
    const unsigned number = static_cast<unsigned>(of);
    // Month 7 gives 7 / 10 = 0 and 7 % 10 = 7, so "07"; a bare "7" would not equal two characters
    // cut from a date.
    const char digits[] = {static_cast<char>('0' + number / 10),
                           static_cast<char>('0' + number % 10), '\0'};
    return BasicString(digits);
}

BasicString listed_month(const ListingReference& reference) {
    if (const auto* today = std::get_if<year_month_day>(&reference))
        return month_field_of(today->month());
    return left_part(std::get<BasicString>(reference), 2);
}

bool in_month(const BasicString& record_date, const BasicString& reference) {
    return compare_strings(left_part(record_date, 2), left_part(reference, 2)) ==
           StringCompareResult::Equal;
}

bool on_day(const BasicString& record_date, const BasicString& reference) {
    return compare_strings(right_part(record_date, 2), middle_part(reference, 4, 2)) ==
           StringCompareResult::Equal;
}

bool falls_today(const BasicString& record_date, year_month_day today) {
    const BasicString last_two = right_part(record_date, 2);
    const std::string_view digits = last_two.bytes();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Dates are unchecked text, so an ending other than two digits must stop here, before the
    // arithmetic.
    if (digits.size() != 2 || !digit(digits[0]) || !digit(digits[1])) return false;
    const unsigned number = static_cast<unsigned>((digits[0] - '0') * 10 + (digits[1] - '0'));
    // The month is today's, not the record's: a record of 15 March also matches on 15 April unless
    // the caller has compared months.
    return occurrence_in(today.year(), today.month() / day(number)) == today;
}

bool highlighted(const BasicString& record_date, const ListingReference& reference) {
    if (const auto* today = std::get_if<year_month_day>(&reference))
        return falls_today(record_date, *today);
    return on_day(record_date, std::get<BasicString>(reference));
}

}  // namespace tamborix
