/*
 * Builds lines and dates as plain text and works on files directly, without the program's own
 * code. Only dates_of_today leans on another function here, two_digits; the rest stand alone.
 */
#include "support/occasion_lines.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace tamborix::test_support {

std::string record_line(std::string_view name, std::string_view date, std::string_view occasion) {
    std::string line = "\"";
    line.append(name).append("\",\"").append(date).append("\",\"");
    line.append(occasion).append("\"\r\n");
    return line;
}

std::string two_digits(int value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The other day is at most 28, so every month has it: the 28th gives 01 and the 31st gives 04.
// December gives 01 as the other month.
Dates dates_of_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int month = local.tm_mon + 1;
    const int day = local.tm_mday;
    // Never today's day, never today's month.
    return Dates{two_digits(month), two_digits(day), two_digits(day % 28 + 1),
                 two_digits(month % 12 + 1)};
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write failure still shows in the test below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace tamborix::test_support
