// Keeping another copy's changes: when the occasion file changed after a
// deletion read it, the deletion's replacement is written again from what
// the file holds now, less the records the deletion removed.
#pragma once

#include <cstdint>
#include <vector>

#include "store/file_system.h"
#include "store/occasion_record.h"

namespace tamborix {

// Writes from offset 0 of `replacement` every record of `present` (read up
// to its end of data, never past `present_length`) except the removed
// ones, each removed record taking away one equal record. Returns the
// length written. A record cut short fails with run-time error 62.
std::uint64_t write_merged_records(FileSystem& file_system, FileSystem::Handle present,
                                   std::uint64_t present_length, FileSystem::Handle replacement,
                                   std::vector<OccasionRecord> removed, std::size_t block_size);

}  // namespace tamborix
