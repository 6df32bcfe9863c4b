// Prints the system date as the program reads it, year-month-day, for tests
// that pin the clock from outside.
#include <cstdio>

#include "runtime/system_date.h"

int main() {
    const std::chrono::year_month_day today = tamborix::system_date();
    std::printf("%04d-%02u-%02u", static_cast<int>(today.year()),
                static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    return 0;
}
