/*
 * Finds the first end mark by reading block by block, then scans on to learn whether anything but
 * marks follows it. find_stale_marks tests the last byte before it pays for that scan, and passes
 * on an offset only when marks run to the end.
 */
#include "store/data_end.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tamborix {

DataEnd find_data_end(FileSystem& file_system, FileSystem::Handle handle) {
    DataEnd end;
    end.length = file_system.status(handle).size;
    end.offset = end.length;
    std::vector<char> block(file_block_size);
    bool marked = false;
    for (std::uint64_t at = 0; at < end.length;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end.length - at));
        const std::size_t got = file_system.read_at(handle, at, block.data(), want);
        if (got == 0) break;  // cut meanwhile
        const char* from = block.data();
        const char* const stop = block.data() + got;
        if (!marked) {
            const void* mark = std::memchr(from, end_mark, got);
            if (mark != nullptr) {
                marked = true;
                // Starting at the mark keeps the data before it out of the test below; a mark at
                // index 2 of a block read at 100 gives offset 102.
                from = static_cast<const char*>(mark);
                end.offset = at + static_cast<std::uint64_t>(from - block.data());
            }
        }
        if (marked && std::find_if(from, stop, [](char c) {
                          return static_cast<unsigned char>(c) != end_mark;
                      }) != stop) {
            end.hides_bytes = true;
            return end;
        }
        at += got;
    }
    return end;
}

std::optional<std::uint64_t> find_stale_marks(FileSystem& file_system, FileSystem::Handle handle) {
    const std::uint64_t length = file_system.status(handle).size;
    char last = 0;
    if (length == 0 || file_system.read_at(handle, length - 1, &last, 1) != 1 ||
        static_cast<unsigned char>(last) != end_mark)
        return std::nullopt;
    const DataEnd end = find_data_end(file_system, handle);
    // Equal offset and length mean no mark was found, which can happen when the file changed after
    // its last byte was read.
    if (end.hides_bytes || end.offset == end.length) return std::nullopt;
    return end.offset;
}

}  // namespace tamborix
