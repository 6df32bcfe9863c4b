// Threads started without signals: every signal blocked in the thread from
// its start, the starting thread's own mask as it was.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "runtime/signal_mask.h"

namespace tamborix {
namespace {

sigset_t mask_of_this_thread() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

// Termination signals and the terminal's, which the program takes on its own thread.
constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGUSR2};

TEST(SignalMask, AThreadStartedWithoutSignalsBlocksThemAllAndTheStarterKeepsItsMask) {
    // The starter blocks one signal of its own beforehand, to see that its
    // mask is put back as found rather than emptied.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &usr1, &before);

    sigset_t in_thread;
    sigemptyset(&in_thread);
    thread_without_signals([&in_thread] { in_thread = mask_of_this_thread(); }).join();

    const sigset_t after = mask_of_this_thread();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (const int sig : signals) {
        EXPECT_EQ(sigismember(&in_thread, sig), 1) << "in the thread: " << sig;
        EXPECT_EQ(sigismember(&after, sig), 0) << "in the starter: " << sig;
    }
    EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
}

}  // namespace
}  // namespace tamborix
