/*
 * Wraps the command in time and env, runs it, then takes the peak memory from the report file time
 * leaves.
 */
#include "measured_command.h"

#include <fstream>

#include "child_process.h"
#include "program_session.h"

namespace tamborix::bench {

MeasuredCommand run_measured_command(const std::filesystem::path& directory,
                                     std::vector<std::string> arguments) {
    const std::filesystem::path report = directory / "peak.txt";
    const std::string command = arguments.front();
    // time opens the report before env changes directory, so a relative `directory` holds for
    // both.
    arguments.insert(arguments.begin(),
                     {"time", "-f", "%M", "-o", report.string(), "env", "-C", directory.string()});
    const CommandRun run = run_command_on_pipe(arguments);
    MeasuredCommand measured{run.seconds, run.cpu_seconds, 0, run.status};
    std::ifstream in(report);
    // time(1) writes a line about a failing command before the figure.
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            measured.peak_kib = std::stol(line);
    // Zero stands for no all-digit line found; a command that merely fails is reported through
    // `status` instead.
    if (measured.peak_kib == 0) throw FigureFailure("no peak memory from time for " + command);
    return measured;
}

}  // namespace tamborix::bench
