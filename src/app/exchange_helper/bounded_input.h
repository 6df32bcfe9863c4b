// An input read whole only while it is no larger than a limit: the limit
// holds as the bytes arrive, so an endless device or pipe costs no more
// memory or time than the limit allows.
#pragma once

#include <cstddef>
#include <string>

namespace tamborix {

struct BoundedInput {
    enum class End {
        Whole,        // all of it, within the limit
        TooLarge,     // more than the limit; what was read is dropped
        CannotOpen,   // `error` says why
        IsDirectory,  // named a directory, nothing read
        CannotRead,   // `error` says why
    };
    End end = End::Whole;
    std::string bytes;
    int error = 0;
};

// Reads the open descriptor to its end in blocks. A read a signal
// interrupts is tried again, unless a termination signal has arrived: then
// TerminationRequest is thrown.
BoundedInput read_bounded(int descriptor, std::size_t limit);

// The same for the file at `path`, opened for reading and closed again. A
// FIFO is waited for until a writer opens it, as the user who named it
// means; a termination signal ends that wait too.
BoundedInput read_bounded(const std::string& path, std::size_t limit);

}  // namespace tamborix
