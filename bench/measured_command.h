// A command run to its end under time(1), its output on a pipe read to its
// end: the wall time from the spawn to the reaped exit and the command's own
// peak memory. A child spawned from this process would count this
// process's own memory in its maximum resident set; time(1)'s child starts
// afresh from an exec.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamborix::bench {

struct MeasuredCommand {
    double seconds = 0;
    double cpu_seconds = 0;  // user and system time, time(1)'s own with it
    long peak_kib = 0;
    int status = -1;
};

// Runs `arguments` (looked up on PATH) in `directory`; time(1)'s report goes
// to a file there.
MeasuredCommand run_measured_command(const std::filesystem::path& directory,
                                     std::vector<std::string> arguments);

}  // namespace tamborix::bench
