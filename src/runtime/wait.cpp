/*
 * Loops until the deadline, looking for a termination signal before each turn, even when the
 * deadline has already passed.
 */
#include "runtime/wait.h"

#include <algorithm>

#include "runtime/termination.h"

namespace tamborix {

namespace {
constexpr ClockTime sleep_slice = std::chrono::milliseconds(50);
}

void wait_until(Clock& clock, ClockTime deadline, IdleWork* idle) {
    for (;;) {
        throw_if_termination_requested();
        const ClockTime now = clock.now();
        if (now >= deadline) return;
        if (idle) {
            idle->idle_until(clock, deadline);
        } else {
            // A deadline 120 ms away takes sleeps of about 50, 50 and 20 ms.
            clock.sleep_until(std::min(deadline, now + sleep_slice));
        }
    }
}

}  // namespace tamborix
