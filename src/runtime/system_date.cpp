#include "runtime/system_date.h"

#include <cstdio>
#include <ctime>

namespace tamborix {

BasicString format_date_string(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month % 100, day % 100, year % 10000);
    return BasicString(text);
}

BasicString local_date_string(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    return format_date_string(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

BasicString system_date_string() {
    return local_date_string(std::chrono::system_clock::now());
}

}  // namespace tamborix
