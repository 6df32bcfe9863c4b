/*
 * Starts programs through posix_spawnp and follows them to their end. A long-running one is held
 * by a ChildProcess, whose output goes to a log and whose destructor ends it; a short one goes
 * through run_tool, which gathers its standard output from a pipe until end of file or the
 * deadline. Both hand spawn descriptors numbered 10 or higher, which it copies onto 0 to 3 in the
 * child. Once a child is reaped with waitpid its pid must not be signalled again, since the system
 * may give the number to another process.
 */
#include "real_terminals/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace tamborix::real_terminals {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Inherited entries whose name is changed are left out before the new ones are appended, so no
// older value competes: with DISPLAY changed to ":7", "DISPLAY=:0" is dropped and "DISPLAY=:7"
// added at the end.
std::vector<std::string> environment_with(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool changed = false;
        for (const auto& change : changes) changed = changed || change.first == name;
        if (!changed) result.emplace_back(text);
    }
    for (const auto& [name, value] : changes) result.push_back(name + "=" + value);
    return result;
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137, as shells report it.
int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// Starts the program with the given descriptors as its 0, 1, 2 (and 3).
pid_t spawn(const std::vector<std::string>& arguments, const EnvironmentChanges& changes, int input,
            int output, int errors, int handed_fd) {
    std::vector<std::string> environment = environment_with(changes);
    std::vector<char*> argv;
    // argv and envp point into the strings of arguments and environment, so both must stay
    // unchanged until posix_spawnp returns.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child makes these copies in order, so a source numbered 0 to 3 could be overwritten
    // before its turn; high_descriptor rules that out.
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    if (handed_fd != -1) posix_spawn_file_actions_adddup2(&actions, handed_fd, 3);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }
    return pid;
}

// A descriptor above the standard ones, closed on exec: the child gets only
// the dup2 copies.
int high_descriptor(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {
        // high_descriptor passes a failed open on as -1, which ends here.
        if (m_fd < 0) throw std::runtime_error(std::string("open: ") + std::strerror(errno));
    }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const EnvironmentChanges& changes, const std::string& log_path,
                           int handed_fd) {
    const Descriptor input(high_descriptor(::open("/dev/null", O_RDONLY)));
    const Descriptor log(
        high_descriptor(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)));
    int handed = -1;
    // Duplicated first because high_descriptor closes what it is given; the caller's own
    // descriptor stays open and remains the caller's to close.
    if (handed_fd != -1) handed = high_descriptor(::fcntl(handed_fd, F_DUPFD_CLOEXEC, 0));
    try {
        m_pid = spawn(arguments, changes, input.get(), log.get(), log.get(), handed);
    } catch (...) {
        if (handed != -1) ::close(handed);
        throw;
    }
    // If this copy of a pipe's write end stayed open, the reader would never see end of file when
    // the child ends.
    if (handed != -1) ::close(handed);
}

ChildProcess::~ChildProcess() {
    if (!running()) return;
    ::kill(m_pid, SIGTERM);
    // The child gets 3 s to act on SIGTERM, looked at every 20 ms; after SIGKILL the wait blocks,
    // so no zombie is left.
    const auto deadline = Clock::now() + 3s;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    if (running()) {
        ::kill(m_pid, SIGKILL);
        int wait_status = 0;
        ::waitpid(m_pid, &wait_status, 0);
    }
}

bool ChildProcess::running() {
    if (m_status) return false;
    int wait_status = 0;
    // WNOHANG makes this 0 while the child runs. The call that finds it ended also reaps it and
    // stores the status, so status() stays empty until running() has been called after the end.
    if (::waitpid(m_pid, &wait_status, WNOHANG) != m_pid) return true;
    m_status = status_of(wait_status);
    return false;
}

ToolResult run_tool(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                    std::chrono::milliseconds timeout) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const Descriptor reading(high_descriptor(pipe_ends[0]));
    const Descriptor input(high_descriptor(::open("/dev/null", O_RDONLY)));
    const Descriptor quiet(high_descriptor(::open("/dev/null", O_WRONLY)));
    pid_t pid = -1;
    {
        // Closed at the end of this block, which leaves the write end to the child; otherwise the
        // read below would not return 0 when the tool ends.
        const Descriptor writing(high_descriptor(pipe_ends[1]));
        pid = spawn(arguments, changes, input.get(), writing.get(), quiet.get(), -1);
    }

    ToolResult result;
    const auto deadline = Clock::now() + timeout;
    bool ended = false;
    while (!ended) {
        // Worked out anew on each pass, so output arriving in pieces or an interrupted poll does
        // not extend the timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) break;
        pollfd waiting{reading.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[65536];
        const ssize_t n = ::read(reading.get(), buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ended = true;
        }
    }
    int wait_status = 0;
    // The deadline passed or poll failed: the output read so far is returned with an empty status.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wait_status, 0);
        return result;
    }
    // Its output has ended; it ends itself at once, or is ended at the deadline.
    while (::waitpid(pid, &wait_status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wait_status, 0);
            return result;
        }
        std::this_thread::sleep_for(5ms);
    }
    result.status = status_of(wait_status);
    return result;
}

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        // With "/usr/bin:/bin" the colon is at 8, so "/usr/bin" is tried first and 9 characters
        // are removed; "/bin" then has no colon and is the last candidate.
        const std::size_t colon = rest.find(':');
        const std::filesystem::path candidate =
            std::filesystem::path(std::string(rest.substr(0, colon))) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace tamborix::real_terminals
