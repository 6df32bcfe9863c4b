// Waits for another copy's lock the way the keyboard is waited for: the
// break key and the termination signals end the program from inside the wait.
#pragma once

#include "console/console.h"
#include "store/lock_wait.h"

namespace tamborix {

class ConsoleLockWait final : public LockWait {
  public:
    explicit ConsoleLockWait(Console& console) : m_console(console) {}
    void wait_for_lock() override {
        m_console.check_break();
        sleeping_lock_wait().wait_for_lock();
    }

  private:
    Console& m_console;
};

}  // namespace tamborix
