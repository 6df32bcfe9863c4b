#include "runtime/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "runtime/program_end.h"

namespace tamborix {

namespace {

// Every signal whose default ends the process, except the faults, which
// cannot wait for the program to unwind (the terminal adapter hands the
// terminal back in their handler).
constexpr int termination_signals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                       SIGIO,   SIGPWR,  SIGSTKFLT};

std::atomic<int> g_signal{0};
int g_wake_pipe[2] = {-1, -1};

void on_termination_signal(int signal_number) {
    const int saved_errno = errno;
    request_termination(signal_number);
    errno = saved_errno;
}

}  // namespace

void request_termination(int signal_number) {
    int expected = 0;
    g_signal.compare_exchange_strong(expected, signal_number);
    if (g_wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(g_wake_pipe[1], &byte, 1);
    }
}

void install_termination_handlers(InheritedIgnore inherited) {
    if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wake_pipe[0] = g_wake_pipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking calls return with EINTR
    for (const int sig : termination_signals) {
        struct sigaction before {};
        sigaction(sig, nullptr, &before);
        if (inherited == InheritedIgnore::Keep && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

void end_termination_handling() {
    struct sigaction handled {
    }, action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int sig : termination_signals) {
        sigaction(sig, nullptr, &handled);
        if (handled.sa_handler == on_termination_signal) sigaction(sig, &action, nullptr);
    }
    if (const int sig = g_signal.load(); sig != 0) end_by_signal(sig);
}

int pending_termination_signal() {
    return g_signal.load();
}

int termination_wake_fd() {
    return g_wake_pipe[0];
}

void end_by_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal_number);
    // Not reached for a signal whose default ends the process.
    ::_exit(128 + signal_number);
}

void throw_if_termination_requested() {
    if (const int sig = g_signal.load(); sig != 0) throw TerminationRequest(sig);
}

}  // namespace tamborix
