// The program's one way of waiting on its thread: until a deadline on a
// clock, ended early by a termination signal (TerminationRequest), and with
// whatever must go on meanwhile (the console reading keys as they arrive and
// keeping blinking cells blinking) given its turns.
#pragma once

#include "runtime/clock.h"

namespace tamborix {

class IdleWork {
  public:
    virtual ~IdleWork() = default;
    // Does what is due, then waits until the clock shows `until` at the
    // latest (with nothing else to wait for, by sleeping on the clock); may
    // return earlier. Must watch for termination signals itself.
    virtual void idle_until(Clock& clock, ClockTime until) = 0;
};

// Without idle work the wait sleeps in short slices, so that a termination
// signal taken by another thread still ends it promptly.
void wait_until(Clock& clock, ClockTime deadline, IdleWork* idle);

}  // namespace tamborix
