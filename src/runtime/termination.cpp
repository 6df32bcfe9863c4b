#include "runtime/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "runtime/program_end.h"

namespace tamborix {

namespace {

// Every signal whose default ends the process, except the faults, which
// cannot wait for the program to unwind (the terminal adapter hands the
// terminal back in their handler).
constexpr int termination_signals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                       SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int terminal_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};

std::atomic<int> g_signal{0};
// One flag per terminal signal, in the order of terminal_signals.
std::atomic<bool> g_terminal_signal[std::size(terminal_signals)]{};
struct sigaction g_actions_before_watch[std::size(terminal_signals)]{};
bool g_watching = false;

// Non-blocking at both ends: a full pipe is readable already, and emptying it
// never waits.
int g_wake_pipe[2] = {-1, -1};

void open_wake_pipe() {
    if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_wake_pipe[0] = g_wake_pipe[1] = -1;
    }
}

// Set after each byte goes into the pipe, so that emptying it is skipped
// while nothing has arrived: it is looked at between every two steps of a
// screen. Set after, a byte is never left behind a flag already taken.
std::atomic<bool> g_woken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

void wake() {
    if (g_wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(g_wake_pipe[1], &byte, 1);
    }
    g_woken = true;
}

void on_termination_signal(int signal_number) {
    const int saved_errno = errno;
    request_termination(signal_number);
    errno = saved_errno;
}

void on_terminal_signal(int signal_number) {
    const int saved_errno = errno;
    for (std::size_t i = 0; i < std::size(terminal_signals); ++i) {
        if (terminal_signals[i] == signal_number) g_terminal_signal[i] = true;
    }
    wake();
    errno = saved_errno;
}

}  // namespace

void request_termination(int signal_number) {
    int expected = 0;
    g_signal.compare_exchange_strong(expected, signal_number);
    wake();
}

void install_termination_handlers(InheritedIgnore inherited) {
    open_wake_pipe();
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

void ignore_write_signals() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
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

int signal_wake_fd() {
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

void watch_terminal_signals() {
    if (g_watching) return;
    open_wake_pipe();
    struct sigaction action {};
    action.sa_handler = on_terminal_signal;
    sigemptyset(&action.sa_mask);
    // A resize must not break off a read or write that the program then
    // takes for a failure.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(terminal_signals); ++i) {
        sigaction(terminal_signals[i], &action, &g_actions_before_watch[i]);
    }
    g_watching = true;
}

void unwatch_terminal_signals() {
    if (!g_watching) return;
    for (std::size_t i = 0; i < std::size(terminal_signals); ++i) {
        sigaction(terminal_signals[i], &g_actions_before_watch[i], nullptr);
        g_terminal_signal[i] = false;
    }
    g_watching = false;
}

TerminalSignals take_terminal_signals() {
    // Emptied first: a signal arriving from here on leaves its flag and a
    // byte for the next wait.
    if (g_wake_pipe[0] >= 0 && g_woken.exchange(false)) {
        char buffer[64];
        while (::read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
        }
    }
    TerminalSignals taken;
    taken.resized = g_terminal_signal[0].exchange(false);
    taken.stop = g_terminal_signal[1].exchange(false);
    taken.resumed = g_terminal_signal[2].exchange(false);
    return taken;
}

}  // namespace tamborix
