// What a running process has used so far, read from /proc: its peak
// resident memory and the CPU time of all its threads.
#pragma once

#include <sys/types.h>

#include <optional>

namespace tamborix::bench {

// VmHWM, the high-water mark of the resident set, in KiB.
std::optional<long> peak_resident_kib(pid_t pid);

// User plus system time of the whole process, in clock ticks' resolution
// (/proc/PID/stat), in seconds.
std::optional<double> cpu_seconds(pid_t pid);

// Time on a CPU of every thread, to the nanosecond (/proc/PID/task/*/schedstat),
// in seconds.
std::optional<double> on_cpu_seconds(pid_t pid);

}  // namespace tamborix::bench
