/*
 * Walks raw record bytes in one shared loop, pass_written_records, which each pass gives its own
 * test on the date: true passes the record, false stops there.
 */
#include "store/month_scan.h"

#include "runtime/civil_date.h"
#include "store/written_form.h"

namespace tamborix {

namespace {

bool is_month_of(std::string_view date, MonthSet months) {
    // A date without two leading digits is of no month, so pass_records_outside_months passes it.
    if (date.size() < 2 || (date[0] != '0' && date[0] != '1') || date[1] < '0' || date[1] > '9')
        return false;
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    // "13" to "19" get through the digit test and are refused here; "00" asks for bit 0, which
    // stands for no month.
    return month <= 12 && (months & month_bit(month)) != 0;
}

bool is_day_outside(std::string_view date, MonthSet months) {
    const auto day = month_day_of(date);
    // An empty `day` gives false, which stops the pass at that record.
    return day && (months & month_bit(static_cast<int>(unsigned{day->month()}))) == 0;
}

}  // namespace

std::size_t pass_days_outside_months(std::string_view data, bool ends_data, std::size_t from,
                                     MonthSet months) {
    return pass_written_records(
        data, ends_data, from,
        [months](std::string_view, std::string_view date) { return is_day_outside(date, months); });
}

std::size_t pass_records_outside_months(std::string_view data, bool ends_data, std::size_t from,
                                        MonthSet months) {
    return pass_written_records(
        data, ends_data, from,
        [months](std::string_view, std::string_view date) { return !is_month_of(date, months); });
}

std::size_t pass_records_outside_month(std::string_view data, bool ends_data, std::size_t from,
                                       std::string_view month) {
    // For month "1" a date "1" stops the pass, but "12/05" is passed.
    return pass_written_records(
        data, ends_data, from,
        [month](std::string_view, std::string_view date) { return !is_month(date, month); });
}

}  // namespace tamborix
