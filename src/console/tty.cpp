#include "console/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/console.h"
#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {

namespace {

// What a fault handler needs to hand the terminal back, set while it is held.
// A fault cannot unwind: the handler writes the prepared bytes, puts the
// modes back and lets the signal end the process as it would have.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
char g_fault_bytes[1024];
std::atomic<std::size_t> g_fault_length{0};
int g_fault_input = -1;
int g_fault_output = -1;
termios g_fault_modes{};

void on_fault(int signal_number) {
    const std::size_t length = g_fault_length.exchange(0);
    if (length > 0) {
        [[maybe_unused]] const auto written = ::write(g_fault_output, g_fault_bytes, length);
        ::tcsetattr(g_fault_input, TCSANOW, &g_fault_modes);
    }
    // SA_RESETHAND made the action the default again.
    ::raise(signal_number);
}

void watch_faults() {
    struct sigaction action {};
    action.sa_handler = on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);  // unsigned in <signal.h>
    for (const int sig : fault_signals) sigaction(sig, &action, nullptr);
}

termios raw_mode(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

}  // namespace

std::optional<WindowSize> window_size_of(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
    return WindowSize{ws.ws_row, ws.ws_col};
}

Tty::Tty(int input_fd, int output_fd) : m_input(input_fd), m_output(output_fd) {
    hold();
    watch_terminal_signals();
    watch_faults();
}

Tty::~Tty() {
    restore();
}

void Tty::hold() {
    if (::tcgetattr(m_input, &m_saved) != 0) {
        throw ConsoleUnavailable("the standard input is not a terminal");
    }
    const termios raw = raw_mode(m_saved);
    if (::tcsetattr(m_input, TCSANOW, &raw) != 0) {
        throw ConsoleUnavailable("the terminal cannot be put into raw mode");
    }
    m_held = true;
    g_fault_input = m_input;
    g_fault_output = m_output;
    g_fault_modes = m_saved;
    // Nothing but the console may write to the terminal while it is held.
    if (::isatty(STDERR_FILENO)) {
        m_saved_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved_stderr >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
}

void Tty::release() noexcept {
    if (!m_held) return;
    m_held = false;
    g_fault_length = 0;
    ::tcsetattr(m_input, TCSANOW, &m_saved);
    if (m_saved_stderr >= 0) {
        ::dup2(m_saved_stderr, STDERR_FILENO);
        ::close(m_saved_stderr);
        m_saved_stderr = -1;
    }
}

void Tty::restore() noexcept {
    if (!m_held) return;
    unwatch_terminal_signals();
    // Keys typed for the program are not the shell's.
    ::tcflush(m_input, TCIFLUSH);
    release();
}

void Tty::set_fault_hand_back(std::string_view bytes) {
    g_fault_length = 0;
    const std::size_t length = std::min(bytes.size(), sizeof g_fault_bytes);
    std::copy_n(bytes.data(), length, g_fault_bytes);
    g_fault_length = length;
}

void Tty::take_raw_mode_again() {
    if (!m_held) return;
    const termios raw = raw_mode(m_saved);
    ::tcsetattr(m_input, TCSANOW, &raw);
}

void Tty::stop() {
    release();
    // Stopped here until SIGCONT. SIGSTOP rather than SIGTSTP by default:
    // that one is discarded when the process group has no parent in the
    // session to take it back (a program started from a script).
    ::raise(SIGSTOP);
    hold();
}

void Tty::gone() {
    request_termination(SIGHUP);
    throw TerminationRequest(SIGHUP);
}

bool Tty::try_write_all(std::string_view bytes) noexcept {
    int stalls = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_output, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && ++stalls < 10) {
            pollfd out{m_output, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

void Tty::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_output, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            throw_if_termination_requested();
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{m_output, POLLOUT, 0};
            ::poll(&out, 1, -1);
            throw_if_termination_requested();
        } else {
            gone();
        }
    }
}

std::string Tty::read_available() {
    std::string bytes;
    for (;;) {
        pollfd in{m_input, POLLIN, 0};
        const int ready = ::poll(&in, 1, 0);
        if (ready < 0 && errno == EINTR) {
            throw_if_termination_requested();
            continue;
        }
        if (ready <= 0) return bytes;
        if ((in.revents & POLLIN) == 0) {
            // Hung up or failed with nothing left to read.
            if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) gone();
            return bytes;
        }
        char buffer[4096];
        const ssize_t n = ::read(m_input, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buffer) return bytes;
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            throw_if_termination_requested();
            return bytes;
        } else {
            gone();
        }
    }
}

void Tty::wait(std::optional<std::chrono::nanoseconds> timeout) {
    // A termination that arrived before the wait has no byte left in the
    // pipe once a look at the events has emptied it.
    throw_if_termination_requested();
    pollfd fds[2] = {{m_input, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    int milliseconds = -1;
    if (timeout) {
        // Rounded up, so that a deadline is never woken for too early.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
        milliseconds = static_cast<int>(std::clamp<long long>(ms, 0, 1'000'000));
    }
    // Negative descriptors are left out by poll itself.
    ::poll(fds, 2, milliseconds);
    throw_if_termination_requested();
}

TtyEvents Tty::take_events() {
    return take_terminal_signals();
}

}  // namespace tamborix
