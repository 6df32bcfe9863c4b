/*
 * Times two durable writes with the steady clock, one through a spawned cp and one through direct
 * system calls, and throws FigureFailure when a step fails, so no time is returned for incomplete
 * work.
 */
#include "disk_floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "child_process.h"
#include "program_session.h"

namespace tamborix::bench {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

double copy_and_sync_seconds(const fs::path& file, const fs::path& copy) {
    // An earlier copy goes first, untimed, so cp creates a new file.
    fs::remove(copy);
    const SteadyTime start = steady_clock::now();
    if (run_command({"cp", file.string(), copy.string()}).status != 0)
        throw FigureFailure("cp failed");
    // fsync acts on the file, not the descriptor, so a fresh one also flushes what cp wrote.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw FigureFailure("fsync of the copy failed");
    ::close(fd);
    const double seconds = seconds_between(start, steady_clock::now());
    fs::remove(copy);
    return seconds;
}

double durable_append_seconds(const fs::path& file, std::string_view line) {
    const SteadyTime start = steady_clock::now();
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FigureFailure("cannot open " + file.string());
    // A short write counts as a failure.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    if (!written || !synced) throw FigureFailure("the durable append failed");
    return seconds_between(start, steady_clock::now());
}

}  // namespace tamborix::bench
