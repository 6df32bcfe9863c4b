/*
 * Turns a moment into a local calendar date by way of the C library's broken-down time.
 */
#include "runtime/system_date.h"

#include <ctime>

namespace tamborix {

using namespace std::chrono;

year_month_day local_date_of(system_clock::time_point moment) {
    const std::time_t seconds = system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 mean January 2024.
    return year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
           day{static_cast<unsigned>(local.tm_mday)};
}

year_month_day system_date() {
    return local_date_of(system_clock::now());
}

}  // namespace tamborix
