// Occasion files of any size for the benchmarks: lines as the program writes
// them, every record in one chosen month, with short fields or with fields of
// realistic lengths. The middle record of a file is named "QQQ", a name no
// other record begins with, for the deletion figure.
#pragma once

#include <cstddef>
#include <string>

namespace tamborix::bench {

enum class FieldLengths {
    Short,      // "NAME 5","01/06","ANNIVERSARY": about 34 bytes a line
    Realistic,  // names of 5 to 40 bytes, occasions of 4 to 30
};

const char* label_of(FieldLengths lengths);

// The name of the one record the deletion figure removes.
inline constexpr const char* deleted_name = "QQQ";

// The record line number `index` (from 0) of a file of `records` records,
// dated in `month` (1-12), CR LF included.
std::string occasion_line(std::size_t index, std::size_t records, int month,
                          FieldLengths lengths = FieldLengths::Short);

// Lines 0 to records - 1, one after the other.
std::string occasion_lines(std::size_t records, int month,
                           FieldLengths lengths = FieldLengths::Short);

// Writes the lines to the file at path, replacing it; false on failure.
bool write_occasion_file(const std::string& path, std::size_t records, int month,
                         FieldLengths lengths = FieldLengths::Short);

// A file as people keep one: realistic fields, the dates spread over the
// days of the year (29 February left out), so a month holds about a twelfth
// of the records and 30 days about as many. Line `index` of such a file:
std::string year_occasion_line(std::size_t index, std::size_t records);
bool write_year_occasion_file(const std::string& path, std::size_t records);

// The month after `month`, December followed by January.
inline int next_month(int month) {
    return month % 12 + 1;
}

}  // namespace tamborix::bench
