/*
 * Swaps the calling thread's whole signal mask and restores it, so nested blocks must end
 * innermost first.
 */
#include "runtime/signal_mask.h"

#include <pthread.h>

namespace tamborix {

SignalsBlocked::SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &m_previous);
}

SignalsBlocked::~SignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

}  // namespace tamborix
