// Where the data of a file ends: at its first byte 26, or at its length.
// What follows that mark is either nothing but more marks, which an append
// may cut away, or bytes no reading shows, which no change may lose.
#pragma once

#include <cstdint>
#include <optional>

#include "store/file_system.h"
#include "store/record_grammar.h"

namespace tamborix {

struct DataEnd {
    std::uint64_t offset = 0;  // the first end mark, or the length
    std::uint64_t length = 0;  // the file's length
    bool hides_bytes = false;  // something but end marks follows the mark
};

DataEnd find_data_end(FileSystem& file_system, FileSystem::Handle handle);

// Where the end marks that end the file begin, when there is nothing but
// marks from its first one on; nothing when it has no mark or hides bytes
// behind one. Only a file whose last byte is a mark is read whole.
std::optional<std::uint64_t> find_stale_marks(FileSystem& file_system, FileSystem::Handle handle);

}  // namespace tamborix
