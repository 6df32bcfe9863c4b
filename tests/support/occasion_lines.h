// Occasion files for the suites that drive the program: their lines as the
// program writes them, dates relative to the day the test runs, and files
// written and looked at byte by byte.
#pragma once

#include <string>
#include <string_view>

namespace tamborix::test_support {

// One line of the occasion file as the program writes it, the fields
// between quotes as given, built here and not by the program's own writer,
// so that the store's tests and the program's can check that writer.
std::string record_line(std::string_view name, std::string_view date, std::string_view occasion);

// "07" for 7.
std::string two_digits(int value);

// Dates as the program compares them, taken from the local calendar when the
// test runs: today's month and day, another day of this month, and another
// month.
struct Dates {
    std::string month;  // "MM"
    std::string day;    // "DD"
    std::string other_day;
    std::string other_month;

    std::string today() const { return month + "/" + day; }
    std::string this_month_other_day() const { return month + "/" + other_day; }
    std::string another_month() const { return other_month + "/" + day; }
};
Dates dates_of_today();

// Exactly these bytes, replacing what was there.
void write_file(const std::string& path, std::string_view bytes);
// A file (of any kind, a dangling link included) is there.
bool exists(const std::string& path);

}  // namespace tamborix::test_support
