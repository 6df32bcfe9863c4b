#include "runtime/run_time_error.h"

#include "runtime/error_meaning.h"

#include <cstdint>
#include <string_view>

namespace tamborix {

int program_location(const std::source_location& where) {
    std::string_view file = where.file_name();
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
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

void raise_error(int number, std::source_location where) {
    throw RunTimeError(number, program_location(where));
}

void raise_error(int number, std::string detail, std::source_location where) {
    throw RunTimeError(number, program_location(where), std::move(detail));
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
    if (what.empty()) what = error_meaning(error.number());
    if (what.empty()) what = "run-time error " + std::to_string(error.number());
    return "tamborix: " + what + " (error " + std::to_string(error.number()) + ")";
}

}  // namespace tamborix
