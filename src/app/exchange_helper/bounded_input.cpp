#include "app/exchange_helper/bounded_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/termination.h"

namespace tamborix {

namespace {

constexpr std::size_t block_size = 64 * 1024;

// True to try the call again after EINTR; throws once a termination signal
// has arrived.
bool try_again_after(int error) {
    if (error != EINTR) return false;
    throw_if_termination_requested();
    return true;
}

}  // namespace

BoundedInput read_bounded(int descriptor, std::size_t limit) {
    BoundedInput input;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            input.end = BoundedInput::End::IsDirectory;
            return input;
        }
        // A regular file's length is known: one allocation, never twice
        // the limit through growing.
        if (S_ISREG(status.st_mode) && status.st_size > 0)
            input.bytes.reserve(
                std::min<std::size_t>(static_cast<std::size_t>(status.st_size), limit) + 1);
    }
    // One byte past the limit tells a larger input from one of its length.
    std::string block(block_size, '\0');
    for (;;) {
        const std::size_t want = std::min(block_size, limit + 1 - input.bytes.size());
        const ssize_t got = ::read(descriptor, block.data(), want);
        if (got == 0) return input;
        if (got < 0) {
            const int error = errno;
            if (try_again_after(error)) continue;
            input.error = error;
            input.end = BoundedInput::End::CannotRead;
            input.bytes = std::string();
            return input;
        }
        input.bytes.append(block.data(), static_cast<std::size_t>(got));
        if (input.bytes.size() > limit) {
            input.end = BoundedInput::End::TooLarge;
            input.bytes = std::string();
            return input;
        }
    }
}

BoundedInput read_bounded(const std::string& path, std::size_t limit) {
    int descriptor = -1;
    do descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (descriptor < 0 && try_again_after(errno));
    if (descriptor < 0) {
        BoundedInput input;
        input.end = BoundedInput::End::CannotOpen;
        input.error = errno;
        return input;
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    return read_bounded(descriptor, limit);
}

}  // namespace tamborix
