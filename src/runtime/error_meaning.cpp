/*
 * Maps an error number to a fixed phrase through one switch over the constants of
 * run_time_error.h. error_notice_line asks for the phrase only when an error carries no detail of
 * its own, and falls back on its own wording when the answer is empty. The views point at string
 * literals, so a caller may keep them without copying.
 */
#include "runtime/error_meaning.h"

#include "runtime/run_time_error.h"

namespace tamborix {

std::string_view error_meaning(int number) {
    // Two constants of the same value would not compile as cases here, but a new constant without
    // a case does compile and silently takes the default.
    switch (number) {
        case error::illegal_argument:
            return "an argument outside its allowed range";
        case error::overflow:
            return "numeric overflow";
        case error::out_of_memory:
            return "out of memory";
        case error::division_by_zero:
            return "division by zero";
        case error::out_of_string_space:
            return "string storage exhausted";
        case error::string_too_long:
            return "a string longer than 32750 bytes";
        case error::system_failure:
            return "a failure of the operating system";
        case error::bad_file_number:
            return "no file open under that number";
        case error::file_not_found:
            return "file not found";
        case error::bad_file_mode:
            return "the file is open in another mode";
        case error::file_already_open:
            return "file already open";
        case error::device_fault:
            return "device fault";
        case error::file_exists:
            return "the file already exists";
        case error::disk_full:
            return "disk full";
        case error::input_past_end:
            return "the occasion file is damaged (an unfinished or empty line)";
        case error::bad_file_name:
            return "bad file name";
        case error::too_many_files:
            return "too many files open";
        case error::write_protected:
            return "the disk is read-only";
        case error::drive_not_ready:
            return "the drive is not ready";
        case error::media_error:
            return "the disk could not be read or written";
        case error::rename_across_drives:
            return "rename to another file system";
        case error::access_denied:
            return "access denied";
        case error::path_not_found:
            return "path not found";
        case error::file_table_damaged:
            return "internal fault: the table of open files is damaged";
        default:
            // For 99 the empty view makes error_notice_line write "tamborix: run-time error 99",
            // followed by number and place in parentheses.
            return {};
    }
}

}  // namespace tamborix
