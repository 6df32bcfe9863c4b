// Occasion files of any size for the benchmarks: lines as the program writes
// them, every record in one chosen month, names and occasions of an everyday
// length.
#pragma once

#include <cstddef>
#include <string>

namespace tamborix::bench {

// The record line number `index` (from 0), dated in `month` (1-12), CR LF
// included.
std::string occasion_line(std::size_t index, int month);

// Lines 0 to records - 1, one after the other.
std::string occasion_lines(std::size_t records, int month);

// Writes the lines to the file at path, replacing it; false on failure.
bool write_occasion_file(const std::string& path, std::size_t records, int month);

// The month after `month`, December followed by January.
inline int next_month(int month) {
    return month % 12 + 1;
}

}  // namespace tamborix::bench
