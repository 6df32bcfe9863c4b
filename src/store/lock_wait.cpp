#include "store/lock_wait.h"

#include <poll.h>

#include "runtime/termination.h"

namespace tamborix {

void SleepingLockWait::wait_for_lock() {
    throw_if_termination_requested();
    // The wake-up pipe turns readable when a signal arrives.
    pollfd wake{signal_wake_fd(), POLLIN, 0};
    ::poll(&wake, wake.fd >= 0 ? 1 : 0, 10);
    throw_if_termination_requested();
}

SleepingLockWait& sleeping_lock_wait() {
    static SleepingLockWait instance;
    return instance;
}

}  // namespace tamborix
