// The least a change to the occasion file can cost on this disk, done in
// this process: a whole copy made durable, and one line appended durably.
#pragma once

#include <filesystem>
#include <string_view>

namespace tamborix::bench {

// cp of the file to `copy`, then an fsync of the copy; the copy is removed
// after the timing.
double copy_and_sync_seconds(const std::filesystem::path& file, const std::filesystem::path& copy);

// One line written with O_APPEND at the end of `file` and fdatasync'ed,
// from the open to the close.
double durable_append_seconds(const std::filesystem::path& file, std::string_view line);

}  // namespace tamborix::bench
