/*
 * Starts Xvfb and learns its display number through a pipe handed over as descriptor 3. The
 * constructor waits until a full line has arrived, then sets the name; if the server is not
 * installed, cannot be started or sends no number in time, the name stays empty and the reason is
 * kept instead. The server lives as long as the object, so it must outlast the programs drawing on
 * it.
 */
#include "real_terminals/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tamborix::real_terminals {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Slow to come up only on a heavily loaded machine.
constexpr auto start_timeout = 20s;

}  // namespace

PrivateDisplay::PrivateDisplay(const std::string& log_path) {
    if (!installed("Xvfb")) {
        m_why = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // The server writes the number it took to descriptor 3 once it listens.
    try {
        // With -displayfd the server picks the number, so tests running at once need not agree on
        // one.
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x640x24",
                                     "-nolisten", "tcp", "-noreset"},
            EnvironmentChanges{}, log_path, pipe_ends[1]);
    } catch (const std::exception& error) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        m_why = error.what();
        return;
    }
    ::close(pipe_ends[1]);

    std::string number;
    const auto deadline = Clock::now() + start_timeout;
    // The number may come in pieces, so the newline marks its end. The write end is closed here,
    // so a server that dies early gives end of file at once instead of a 20 s wait.
    while (number.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{pipe_ends[0], POLLIN, 0};
        if (left <= 0ms || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[32];
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    if (number.find('\n') == std::string::npos) {
        // Asked before the reset below, which ends the server and drops its status.
        m_why = m_server->running() ? "Xvfb gave no display number within 20 s"
                                    : "Xvfb could not start";
        std::ifstream log(log_path);
        m_why += ": " + std::string(std::istreambuf_iterator<char>(log), {});
        m_server.reset();
        return;
    }
    // "7\n" gives ":7", the form DISPLAY takes.
    m_name = ":" + number.substr(0, number.find('\n'));
}

}  // namespace tamborix::real_terminals
