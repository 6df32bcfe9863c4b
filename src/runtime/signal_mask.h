// Threads of the program's own that never take a signal, so that the
// handlers always run on the program's thread, which alone acts on them.
#pragma once

#include <signal.h>

#include <thread>
#include <utility>

namespace tamborix {

// Blocks every signal in the calling thread while it lives and puts the mask
// found back at its end; a thread started meanwhile inherits the full mask.
class SignalsBlocked {
  public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t m_previous;
};

// A thread that runs `body` with every signal blocked from its first
// instruction on.
template <typename Body>
std::thread thread_without_signals(Body&& body) {
    const SignalsBlocked blocked;
    return std::thread(std::forward<Body>(body));
}

}  // namespace tamborix
