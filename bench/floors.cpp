/*
 * Times one sequential pass over a file, from before the open to after the close. Both public
 * functions share that loop and differ only in the callback that gets the blocks; each stores a
 * result in a volatile, so the compiler can't drop the work behind it.
 */
#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tamborix::bench {

namespace {

constexpr std::size_t block_size = 64 * 1024;

// Reads the file block by block, handing each block to `each`.
template <typename Each>
double timed_read(const std::filesystem::path& file, Each&& each) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string());
    std::vector<char> block(block_size);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
        if (n <= 0) break;
        each(block.data(), static_cast<std::size_t>(n));
        offset += n;
    }
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

volatile std::size_t sink;

}  // namespace

double cached_read_seconds(const std::filesystem::path& file) {
    // The loop hands on no empty block, so the first byte is there to read.
    return timed_read(
        file, [](const char* bytes, std::size_t) { sink = static_cast<unsigned char>(bytes[0]); });
}

double line_scan_seconds(const std::filesystem::path& file) {
    std::size_t lines = 0;
    const double seconds = timed_read(file, [&](const char* bytes, std::size_t size) {
        const char* end = bytes + size;
        for (const char* p = bytes; p < end;) {
            const void* line_end = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            // A line running on into the next block is counted there, at its '\n': "ab\ncd" gives
            // 1 here, and a last line without one adds nothing.
            if (line_end == nullptr) break;
            ++lines;
            p = static_cast<const char*>(line_end) + 1;
        }
    });
    sink = lines;
    return seconds;
}

}  // namespace tamborix::bench
