// Run-time errors: every failing operation raises one with its number and the
// location of the program place that called it. Raising never returns; the
// error unwinds to the top of the program, which reports it and ends.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

namespace tamborix {

namespace error {
inline constexpr int illegal_argument = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int division_by_zero = 11;
inline constexpr int out_of_string_space = 14;
inline constexpr int string_too_long = 15;
inline constexpr int system_failure = 51;
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_fault = 57;
inline constexpr int file_exists = 58;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int write_protected = 70;
inline constexpr int drive_not_ready = 71;
inline constexpr int media_error = 72;
inline constexpr int rename_across_drives = 74;
inline constexpr int access_denied = 75;
inline constexpr int path_not_found = 76;
inline constexpr int file_table_damaged = 242;
}  // namespace error

// A program place as a whole number of at least 1, for the report on the
// screen: 1 + a hash of the file's name (not its directory) modulo 200 in the
// leading digits, then five digits of the line, then two of the column of
// the call. It is the same in every build of the same source and from run to
// run, but not promised unique: names of different files share a hash, so
// the line on standard error names the file and line as well.
int program_location(const std::source_location& where);

class RunTimeError : public std::exception {
  public:
    RunTimeError(int number, int location, std::string detail = {})
        : m_number(number), m_location(location), m_detail(std::move(detail)) {}
    // Raised at `where`: its location, and its file and line for the notice.
    RunTimeError(int number, const std::source_location& where, std::string detail = {});
    int number() const { return m_number; }
    int location() const { return m_location; }
    // What failed, in words a user can act on, with the system's reason
    // where there is one ("cannot append to TAMBORIX: Read-only file
    // system"); empty when only the number is known.
    const std::string& detail() const { return m_detail; }
    // The file (without its directory) and line that raised it, as
    // "file_table.cpp:123"; empty when not raised at a known place.
    std::string place() const;
    const char* what() const noexcept override { return "run-time error"; }

  private:
    int m_number;
    int m_location;
    std::string m_detail;
    const char* m_file = nullptr;  // the compiler's string: lives as long as the program
    unsigned m_line = 0;
};

[[noreturn]] void raise_error(int number,
                              std::source_location where = std::source_location::current());
[[noreturn]] void raise_error(int number, std::string detail,
                              std::source_location where = std::source_location::current());
// For faults with no program place (location 0).
[[noreturn]] void raise_error_without_location(int number);

// "Error 53 at pgm-ctr: 12"; without the location part when it is 0.
std::string error_report_line(int number, int location);

// "error 62 at file_table.cpp:123"; "error 62" without a known place.
std::string error_number_and_place(const RunTimeError& error);

// The line for standard error once the terminal is handed back:
// "tamborix: ", the detail (or else the number's meaning), then the number
// and place in parentheses.
std::string error_notice_line(const RunTimeError& error);

}  // namespace tamborix
