/*
 * Builds the errors that the raise_error functions throw, and the texts that report them. The
 * caller's place comes in as a source_location; the constructor packs it into a number for
 * error_report_line and keeps file and line for the notice. An error made from a bare location
 * number has no file, so its notice leaves the place out.
 */
#include "runtime/run_time_error.h"

#include "runtime/error_meaning.h"

#include <cstdint>
#include <string_view>

namespace tamborix {

namespace {

// The same place compiled in two checkouts gives the same name.
const char* name_without_directory(const char* path) {
    const std::string_view file = path;
    const auto slash = file.find_last_of('/');
    // Points into the given string instead of copying it, so m_file lives as long as the path
    // does: "src/a.cpp" gives "a.cpp", from offset 4.
    return slash == std::string_view::npos ? path : path + slash + 1;
}

}  // namespace

int program_location(const std::source_location& where) {
    const std::string_view file = name_without_directory(where.file_name());
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : file) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    const auto file_part = static_cast<int>(hash % 200) + 1;
    const auto line_part = static_cast<int>(where.line() % 100000);
    const auto column_part = static_cast<int>(where.column() % 100);
    return file_part * 10000000 + line_part * 100 + column_part;
}

RunTimeError::RunTimeError(int number, const std::source_location& where, std::string detail)
    : m_number(number),
      m_location(program_location(where)),
      m_detail(std::move(detail)),
      m_file(name_without_directory(where.file_name())),
      m_line(where.line()) {}

std::string RunTimeError::place() const {
    if (m_file == nullptr) return {};
    return std::string(m_file) + ":" + std::to_string(m_line);
}

void raise_error(int number, std::source_location where) {
    throw RunTimeError(number, where);
}

void raise_error(int number, std::string detail, std::source_location where) {
    throw RunTimeError(number, where, std::move(detail));
}

void raise_error_without_location(int number) {
    throw RunTimeError(number, 0);
}

std::string error_report_line(int number, int location) {
    std::string line = "Error " + std::to_string(number);
    if (location != 0) line += " at pgm-ctr: " + std::to_string(location);
    return line;
}

std::string error_notice_line(const RunTimeError& error) {
    std::string what = error.detail();
    // The detail wins, then the meaning, then the number, so the message is never blank.
    if (what.empty()) what = error_meaning(error.number());
    if (what.empty()) what = "run-time error " + std::to_string(error.number());
    return "tamborix: " + what + " (" + error_number_and_place(error) + ")";
}

std::string error_number_and_place(const RunTimeError& error) {
    std::string text = "error " + std::to_string(error.number());
    if (const std::string place = error.place(); !place.empty()) text += " at " + place;
    return text;
}

}  // namespace tamborix
