/*
 * Runs a program as a child on a pseudo-terminal and keeps its output twice, as raw bytes and as
 * the screen of a terminal emulator. No thread reads in the background: output moves only inside
 * pump, which the waits call, and so does a write that finds the input queue full. Typed bytes and
 * the emulator's own bytes reach the program through write_to_program. Once m_output_ended is set,
 * by a failed read or by hang_up, pump refuses at once and waits stop early. m_status is filled
 * when the child is reaped, and the destructor relies on it.
 */
#include "e2e/terminal_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tamborix::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How long a write may wait for the program to take its input.
constexpr std::chrono::milliseconds write_timeout = 10s;
// The longest a wait reads before it looks again: what it waits for may
// come about without any output (a file opened, a process gone).
constexpr std::chrono::milliseconds recheck_interval = 50ms;

// What is left of the time until the deadline, at most one recheck's worth.
std::chrono::milliseconds next_read(Clock::time_point deadline) {
    // The cast cuts towards zero, so less than a millisecond left counts as none. With 600 ms left
    // the result is 50 ms, with 30 ms it is 30 ms, and past the deadline it is 0, which wait_until
    // takes as the end.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), recheck_interval);
}

// The environment the program gets: ours, with the options' changes.
std::vector<std::string> environment_for(const LaunchOptions& options) {
    // The list serves twice: its names filter out inherited entries, then its pairs are appended,
    // so a changed variable doesn't also keep its inherited value.
    std::vector<std::pair<std::string, std::string>> changes = options.environment;
    changes.emplace_back("TERM", options.terminal_type);
    // The emulator takes UTF-8: so does the program, unless a test says.
    bool locale_given = false;
    for (const auto& change : changes) locale_given = locale_given || change.first == "LC_ALL";
    if (!locale_given) changes.emplace_back("LC_ALL", "C.UTF-8");
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without '=' is its own name: find gives npos and substr then takes the whole
        // text.
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) replaced = replaced || change.first == name;
        if (!replaced) result.emplace_back(text);
    }
    for (const auto& [name, value] : changes) result.push_back(name + "=" + value);
    return result;
}

// Folds both ways of ending into one number, as shells do: exit(3) gives 3, death by SIGKILL (9)
// gives 137. A status that is neither gives -1.
int exit_status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace

TerminalSession::TerminalSession(const LaunchOptions& options)
    : m_emulator(options.rows, options.columns) {
    if (options.arguments.empty()) throw std::invalid_argument("no program to run");
    // Everything the child needs is made before the fork.
    std::vector<std::string> environment = environment_for(options);
    // Holds pointers into the strings of options, which outlive the call to exec. The cast is
    // needed because exec takes char* although it doesn't write through it.
    std::vector<char*> argv;
    for (const auto& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // Exec finds the end of both arrays by their null pointer.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* directory =
        options.working_directory.empty() ? nullptr : options.working_directory.c_str();

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    // The size goes in with the fork, so the program sees the right rows and columns from its
    // first query. In the child, the terminal is already standard input, output and error.
    m_pid = forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (m_pid == 0) {
        // Failures in the child show up as exit statuses in wait_for_exit: 126 for a directory
        // that can't be entered, 127 for a program that can't be run. _exit leaves out the
        // parent's exit handlers and its copied, unflushed stdio buffers.
        if (directory != nullptr && chdir(directory) != 0) _exit(126);
        // The search for the program uses this process's PATH; a PATH in the options reaches the
        // program but doesn't steer the search.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The callback holds this, which is valid because a session can't be copied. It may be called
    // while pump is feeding the emulator, the case m_feeding marks.
    m_emulator.set_output([this](std::string_view bytes) { write_to_program(bytes); });
}

TerminalSession::~TerminalSession() {
    // A set m_status means the child was already reaped and its number may belong to another
    // process by now, so it must not be signalled again.
    if (!m_status && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_master >= 0) ::close(m_master);
}

// Writes all the bytes, in as many pieces as the non-blocking master takes. The 10 seconds count
// for the whole call and don't start anew when some bytes get through. After hang_up it does
// nothing.
void TerminalSession::write_to_program(std::string_view bytes) {
    const auto deadline = Clock::now() + write_timeout;
    while (!bytes.empty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return;
        if (Clock::now() >= deadline) {
            report_timeout(
                "the program to take " + std::to_string(bytes.size()) + " more bytes of input",
                write_timeout);
            return;
        }
        // The input queue is full: read output meanwhile, since the program
        // may itself be waiting for its output to be read.
        // (Not while an answer of the emulator is written from inside pump.)
        pollfd fd{m_master, POLLOUT, 0};
        if (::poll(&fd, 1, 0) > 0) continue;
        // While feeding, pump is already on the stack; calling it again would re-enter the
        // emulator halfway through a chunk. So this only waits up to 10 ms for room in the queue.
        if (m_feeding) {
            ::poll(&fd, 1, 10);
        } else if (!pump(10ms)) {
            return;
        }
    }
}

void TerminalSession::send(std::string_view bytes) {
    write_to_program(bytes);
}

void TerminalSession::press(Key key) {
    m_emulator.press(key);
}

// Does at most one read, of up to 64 KiB. True means that the output hasn't ended, not that
// something came: a timeout or an interrupted poll also gives true, so callers keep their own
// deadline.
bool TerminalSession::pump(std::chrono::milliseconds timeout) {
    if (m_output_ended || m_master < 0) return false;
    pollfd fd{m_master, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        m_output += bytes;
        m_feeding = true;
        m_emulator.feed(bytes);
        m_feeding = false;
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // EIO: every descriptor of the program's side is closed.
    m_output_ended = true;
    return false;
}

// The predicate is asked before any reading, so what already holds returns at once, even with a
// timeout of 0.
bool TerminalSession::wait_until(const std::function<bool(const TerminalSession&)>& predicate,
                                 std::chrono::milliseconds timeout, std::string_view waited_for) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (predicate(*this)) return true;
        const auto left = next_read(deadline);
        if (left.count() <= 0 || !pump(left)) {
            // A last look, since the condition may have come about outside the terminal after the
            // previous one.
            if (predicate(*this)) return true;
            report_timeout(waited_for, timeout);
            return false;
        }
    }
}

void TerminalSession::read_output_for(std::chrono::milliseconds time) {
    const auto deadline = Clock::now() + time;
    // Each pump returns after one chunk, so the remaining time is worked out anew until it is used
    // up or the output ends.
    for (auto left = time; left.count() > 0 && pump(left);) {
        left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    }
}

bool TerminalSession::wait_for_text(int row, std::string_view text,
                                    std::chrono::milliseconds timeout) {
    return wait_until(
        [&](const TerminalSession& s) { return s.row_codes(row).find(text) != std::string::npos; },
        timeout, "row " + std::to_string(row) + " to show '" + std::string(text) + "'");
}

std::string TerminalSession::screen_dump() const {
    std::string dump;
    for (int row = 1; row <= m_emulator.rows(); ++row) {
        std::string codes = m_emulator.row_codes(row);
        for (char& c : codes) {
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '.';
        }
        const std::string number = std::to_string(row);
        // Pads the number to three places: row 7 gets two blanks. The min keeps the unsigned
        // subtraction from wrapping at row 1000 and beyond.
        dump += std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + " |" +
                codes + "|\n";
    }
    const EmulatorCursor at = m_emulator.cursor();
    dump += "cursor at row " + std::to_string(at.row) + ", column " + std::to_string(at.column) +
            (at.visible ? ", shown" : ", hidden") + "\n";
    return dump;
}

void TerminalSession::report_timeout(std::string_view waited_for,
                                     std::chrono::milliseconds timeout) const {
    std::string message = "terminal harness: waited " + std::to_string(timeout.count()) +
                          " ms for " + std::string(waited_for) + ", in vain (" +
                          (m_output_ended ? "the program's output has ended" : "program running") +
                          "); the screen, codes outside ASCII as '.':\n" + screen_dump();
    std::fputs(message.c_str(), stderr);
}

std::string TerminalSession::wait_for_blinking(int row, int column, int colour,
                                               std::chrono::milliseconds timeout) {
    // The glyph is taken once, at the start. This also works in the hidden phase, where only the
    // colours change. A blank is refused because hiding it couldn't be seen.
    const std::string glyph = cell(row, column).text;
    if (glyph == " ") return "a glyph at " + std::to_string(row) + "," + std::to_string(column);
    const auto drawn = [&](bool hidden) {
        // hidden is captured by value because the predicate outlives the call to drawn that made
        // it.
        return [&, hidden](const TerminalSession& s) {
            const EmulatorCell c = s.cell(row, column);
            if (c.text != glyph || c.blink) return false;
            return hidden ? c.pc_foreground() == c.pc_background() : c.pc_foreground() == colour;
        };
    };
    // The three waits share one deadline, so a slow first phase leaves less time for the others.
    const auto deadline = Clock::now() + timeout;
    const auto left = [&] {
        return std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
            std::chrono::milliseconds(0));
    };
    const std::string where = " at " + std::to_string(row) + "," + std::to_string(column);
    if (!wait_until(drawn(false), left()))
        return "the cell shown in colour " + std::to_string(colour) + where;
    if (!wait_until(drawn(true), left())) return "the cell hidden" + where;
    if (!wait_until(drawn(false), left())) return "the cell shown again" + where;
    return {};
}

// Output is drained before the status is asked for, because a program blocked on a full terminal
// could never end. If a child of the program keeps the terminal open, draining lasts until the
// deadline, and waitpid is still asked once after it.
std::optional<int> TerminalSession::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!m_output_ended && Clock::now() < deadline)
        pump(std::max(next_read(deadline), std::chrono::milliseconds(1)));
    // A second call skips this loop and returns the stored status, since a child can be reaped
    // only once.
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = exit_status_of(status);
        } else if (Clock::now() >= deadline) {
            report_timeout("the program to end", timeout);
            return std::nullopt;
        } else {
            // The terminal is closed and only the process's end is left to see.
            std::this_thread::sleep_for(2ms);
        }
    }
    return m_status;
}

void TerminalSession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Output written for the old size but not yet read is fed to the emulator at the new size.
    // Setting the kernel's size then sends SIGWINCH to the terminal's foreground process group.
    m_emulator.resize(rows, columns);
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

void TerminalSession::signal(int signal_number) const {
    ::kill(m_pid, signal_number);
}

std::string TerminalSession::terminal_name() const {
    const char* name = ::ptsname(m_master);
    // The name is copied out of ptsname's static buffer. After hang_up there is no descriptor to
    // ask about, and the result is empty.
    return name != nullptr ? name : "";
}

std::optional<pid_t> TerminalSession::child_pid() const {
    std::ifstream children("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) +
                           "/children");
    long pid = 0;
    // Extraction fails when the list is empty or the process is gone, and both give nullopt.
    if (children >> pid && pid > 0) return static_cast<pid_t>(pid);
    return std::nullopt;
}

// The -1 stops later writes and keeps the destructor from closing twice. With the output marked as
// ended, wait_for_exit goes straight to the process's status.
void TerminalSession::hang_up() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
    m_output_ended = true;
}

std::string read_file(const std::string& path) {
    // An empty file gives an empty string; only a file that can't be opened throws.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tamborix::e2e
