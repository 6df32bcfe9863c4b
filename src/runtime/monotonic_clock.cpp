/*
 * Reads and sleeps on CLOCK_MONOTONIC, so setting the system's date neither shortens nor lengthens
 * a wait.
 */
#include <time.h>

#include <cerrno>

#include "runtime/clock.h"

namespace tamborix {

ClockTime MonotonicClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void MonotonicClock::sleep_until(ClockTime deadline) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds.count());
    // Only the rest below one second goes here, as tv_nsec must stay under 1000000000: 2.5 s
    // becomes 2 and 500000000.
    ts.tv_nsec = static_cast<long>((deadline - seconds).count());
    // EINTR returns early on purpose: the caller checks for termination.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace tamborix
