/*
 * Provides the default copy between two open files, holding at most one block in memory.
 */
#include "store/file_system.h"

#include <algorithm>

#include "runtime/run_time_error.h"
#include "store/record_grammar.h"

namespace tamborix {

void FileSystem::copy_range(Handle from, std::uint64_t from_offset, std::uint64_t length, Handle to,
                            std::uint64_t to_offset) {
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(length, file_block_size)),
                      '\0');
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
        const std::size_t got = read_at(from, from_offset + done, piece.data(), want);
        // A read of nothing would repeat the loop without end, so it becomes a failure; the bytes
        // copied before it stay in the target.
        if (got == 0) throw FileFailure(error::system_failure, "it was cut while it was copied");
        write_at(to, to_offset + done, std::string_view(piece.data(), got));
        done += got;
    }
}

}  // namespace tamborix
