// What the numbered files do while another copy of the program holds a lock
// they need: they try again after each wait, and a wait may end the program
// instead (the break key, a termination signal) by throwing.
#pragma once

namespace tamborix {

class LockWait {
  public:
    virtual ~LockWait() = default;
    // Waits a short moment, or throws to give up waiting.
    virtual void wait_for_lock() = 0;
};

// Sleeps a few milliseconds, less when a termination signal arrives; a
// signal that has arrived ends the wait.
class SleepingLockWait final : public LockWait {
  public:
    void wait_for_lock() override;
};

SleepingLockWait& sleeping_lock_wait();

}  // namespace tamborix
