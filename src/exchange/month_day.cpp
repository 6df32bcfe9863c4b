/*
 * Checks and converts month and day pairs, and turns calendar dates into day counts and back.
 * month_day_of lets only pairs that pass is_month_day through, and date_field_of needs such
 * two-digit values. The day counts work in years that begin in March, so that a leap day comes
 * last.
 */
#include "exchange/month_day.h"

namespace tamborix {

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The index is not checked here: month must be 1 to 12.
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

bool is_month_day(int month, int day) {
    // 2000 is a leap year, which admits 29 February; the month's range is tested before
    // days_in_month indexes with it.
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(2000, month);
}

std::optional<MonthDay> month_day_of(std::string_view date) {
    const auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
    // The length comes first, since the other tests index without a check.
    if (date.size() != 5 || date[2] != '/' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return std::nullopt;
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    const int day = (date[3] - '0') * 10 + (date[4] - '0');
    if (!is_month_day(month, day)) return std::nullopt;
    return MonthDay{month, day};
}

std::string date_field_of(MonthDay day) {
    std::string field = "00/00";
    field[0] = static_cast<char>('0' + day.month / 10);
    field[1] = static_cast<char>('0' + day.month % 10);
    field[3] = static_cast<char>('0' + day.day / 10);
    field[4] = static_cast<char>('0' + day.day % 10);
    return field;
}

// The civil-from-days and days-from-civil conversions over 400-year eras.
long day_number(CalendarDate date) {
    const long y = date.year - (date.month <= 2 ? 1 : 0);
    // Rounds down below zero too: y = -1 gives era -1 and year_of_era 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long year_of_era = y - era * 400;
    const long month_from_march = (date.month + 9) % 12;
    // April, month 1 from March, starts at (153 + 2) / 5 = 31, the length of March.
    const long day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

CalendarDate date_of_day_number(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    // The corrections take out leap days: the era's last day, 146096, gives 145999 / 365 = 399,
    // not 400.
    const long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long month_from_march = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    const int month =
        static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    // January and February belong to the next civil year.
    const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

CalendarDate occurrence_in(int year, MonthDay day) {
    if (day.month == 2 && day.day == 29 && !is_leap_year(year)) return {year, 2, 28};
    return {year, day.month, day.day};
}

}  // namespace tamborix
