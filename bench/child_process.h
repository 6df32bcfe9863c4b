// Runs a baseline command to its end and measures it: wall time from the
// spawn to the reaped exit, and the child's own resource use.
#pragma once

#include <string>
#include <vector>

namespace tamborix::bench {

struct CommandRun {
    double seconds = 0;
    int status = -1;         // exit status, or 128 + signal
    long peak_rss_kib = 0;   // the child's maximum resident set
    double cpu_seconds = 0;  // user and system time of the child and those it waited for
};

// The program is looked up on PATH; its standard output goes to
// `output_path` (created or emptied).
CommandRun run_command(const std::vector<std::string>& arguments,
                       const std::string& output_path = "/dev/null");

// The same with standard output on a pipe that is read to its end, as in a
// shell pipeline: some programs take short cuts when they write to /dev/null.
CommandRun run_command_on_pipe(const std::vector<std::string>& arguments);

}  // namespace tamborix::bench
