#include "runtime/run_time_error.h"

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

std::string error_meaning(int number) {
    switch (number) {
        case error::illegal_argument:
            return "an argument was outside its allowed range";
        case error::overflow:
            return "a number overflowed";
        case error::out_of_memory:
            return "out of memory";
        case error::division_by_zero:
            return "a division by zero";
        case error::out_of_string_space:
            return "string storage is exhausted";
        case error::string_too_long:
            return "a string is longer than 32750 bytes";
        case error::system_failure:
            return "an internal failure of the system";
        case error::bad_file_number:
            return "a file number is not in use or out of range";
        case error::file_not_found:
            return "a file was not found";
        case error::bad_file_mode:
            return "a file was used against the mode it is open in";
        case error::file_already_open:
            return "a file is already open";
        case error::device_fault:
            return "the device failed";
        case error::file_exists:
            return "a file of that name already exists";
        case error::disk_full:
            return "the disk is full";
        case error::input_past_end:
            return "a file was read past its end";
        case error::bad_file_name:
            return "a file name is not valid";
        case error::too_many_files:
            return "too many files are open";
        case error::write_protected:
            return "the medium is write-protected";
        case error::drive_not_ready:
            return "the drive is not ready";
        case error::media_error:
            return "the medium could not be read or written";
        case error::rename_across_drives:
            return "a file cannot be renamed onto another file system";
        case error::access_denied:
            return "access to a file was denied";
        case error::path_not_found:
            return "a directory on the file's path was not found";
        case error::file_table_damaged:
            return "the table of open files is damaged";
        default:
            return "run-time error " + std::to_string(number);
    }
}

std::string error_notice_line(const RunTimeError& error) {
    const std::string& what =
        error.detail().empty() ? error_meaning(error.number()) : error.detail();
    return "tamborix: " + what + " (error " + std::to_string(error.number()) + ")";
}

}  // namespace tamborix
