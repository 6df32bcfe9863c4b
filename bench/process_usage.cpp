/*
 * Turns the text counters Linux keeps under /proc into KiB or seconds. Each call reads afresh and
 * keeps no state, so CPU time over a span is the difference of two calls. A source that cannot be
 * opened gives nullopt, as after the process has gone.
 */
#include "process_usage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tamborix::bench {

std::optional<long> peak_resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

std::optional<double> cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The command name may hold blanks; the fields after it are counted
    // from its closing parenthesis: utime and stime are fields 14 and 15.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Skipping the parenthesis and the blank puts the state, field 3, first, which is why the
    // count starts at 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stoull(field);
        if (number == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<double> on_cpu_seconds(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error) return std::nullopt;
    unsigned long long total_ns = 0;
    for (const auto& task : tasks) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        // A thread that ended after the listing has no file to read and adds nothing; the first
        // number is its nanoseconds on a CPU.
        if (schedstat >> ns) total_ns += ns;
    }
    return static_cast<double>(total_ns) / 1e9;
}

}  // namespace tamborix::bench
