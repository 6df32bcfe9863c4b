// Programs the real-terminal tests start: the display server, the terminal
// emulators and the X tools that look at them and type into them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamborix::real_terminals {

using EnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

// A program running beside the test, its output going to a log file. It is
// ended when the object goes: asked first, killed if it does not end soon.
class ChildProcess {
  public:
    // `handed_fd`, when not -1, becomes the child's descriptor 3.
    ChildProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                 const std::string& log_path, int handed_fd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    // The exit status once it has ended (128 + the signal if one ended it).
    std::optional<int> status() const { return m_status; }
    pid_t pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

struct ToolResult {
    std::optional<int> status;  // empty: it did not end within the timeout and was killed
    std::string output;         // what it wrote on standard output
};

// Runs a short-lived tool to its end, for at most the timeout.
ToolResult run_tool(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                    std::chrono::milliseconds timeout);

// The program is found on PATH.
bool installed(const std::string& program);

}  // namespace tamborix::real_terminals
