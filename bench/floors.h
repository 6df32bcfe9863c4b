// The limits no listing can beat, measured in this process on the same
// cached file: reading it in the program's 64 KiB blocks, and the same with
// a memchr for every line end.
#pragma once

#include <filesystem>

namespace tamborix::bench {

double cached_read_seconds(const std::filesystem::path& file);
double line_scan_seconds(const std::filesystem::path& file);

}  // namespace tamborix::bench
