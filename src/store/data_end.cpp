#include "store/data_end.h"

#include <algorithm>
#include <vector>

namespace tamborix {

DataEnd find_data_end(FileSystem& file_system, FileSystem::Handle handle) {
    DataEnd end;
    end.length = file_system.status(handle).size;
    end.offset = end.length;
    std::vector<char> block(64 * 1024);
    bool marked = false;
    for (std::uint64_t at = 0; at < end.length;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end.length - at));
        const std::size_t got = file_system.read_at(handle, at, block.data(), want);
        if (got == 0) break;  // cut meanwhile
        for (std::size_t i = 0; i < got; ++i) {
            const bool is_mark = static_cast<unsigned char>(block[i]) == end_mark;
            if (!marked && is_mark) {
                marked = true;
                end.offset = at + i;
            } else if (marked && !is_mark) {
                end.hides_bytes = true;
                return end;
            }
        }
        at += got;
    }
    return end;
}

}  // namespace tamborix
