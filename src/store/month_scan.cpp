#include "store/month_scan.h"

#include "runtime/civil_date.h"
#include "store/written_form.h"

namespace tamborix {

namespace {

// Whether `date` begins with `month`: its first two bytes, or the whole
// date when it is shorter, equal `month`. Compared byte by byte, as a call
// out for one or two bytes costs more than the rest of the record's test.
bool is_month(std::string_view date, std::string_view month) {
    switch (month.size()) {
        case 0:
            return date.empty();
        case 1:
            return date.size() == 1 && date[0] == month[0];
        case 2:
            return date.size() >= 2 && date[0] == month[0] && date[1] == month[1];
        default:
            return false;
    }
}

bool is_month_of(std::string_view date, MonthSet months) {
    if (date.size() < 2 || (date[0] != '0' && date[0] != '1') || date[1] < '0' || date[1] > '9')
        return false;
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    return month <= 12 && (months & month_bit(month)) != 0;
}

bool is_day_outside(std::string_view date, MonthSet months) {
    const auto day = month_day_of(date);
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

std::size_t pass_records_handing_on_month(
    std::string_view data, bool ends_data, std::size_t from, std::string_view month,
    const std::function<void(std::string_view line, std::string_view name, std::string_view date,
                             std::string_view occasion)>& of_month) {
    return pass_written_records(data, ends_data, from,
                                [&](std::string_view line, std::string_view name,
                                    std::string_view date, std::string_view occasion) {
                                    if (is_month(date, month)) of_month(line, name, date, occasion);
                                    return true;
                                });
}

std::size_t pass_records_outside_month(std::string_view data, bool ends_data, std::size_t from,
                                       std::string_view month) {
    return pass_written_records(
        data, ends_data, from,
        [month](std::string_view, std::string_view date) { return !is_month(date, month); });
}

}  // namespace tamborix
