// The program started as a script or a shell starts it, with no terminal:
// standard input from a descriptor the test holds, standard output and
// standard error into files of its directory, limits set in the child, and
// its end waited for up to a deadline, so that a program that hangs fails
// the test instead of holding it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_harness.h"

namespace tamborix::app_test {

// Starts the program in `directory`; `in_child` runs in the child just
// before the program (setrlimit, say).
inline pid_t start_program(const std::string& directory, const std::vector<std::string>& arguments,
                           int input, const std::function<void()>& in_child = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    const int output = ::open("output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = ::open("errors", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(errors, 2) < 0) ::_exit(127);
    // The signals as a shell leaves them for a command it starts.
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (in_child) in_child();
    std::vector<char*> argv{const_cast<char*>(TAMBORIX_PROGRAM)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TAMBORIX_PROGRAM, argv.data());
    ::_exit(127);
}

struct Ended {
    bool in_time = false;  // ended before the deadline; otherwise killed then
    int status = 0;        // as waitpid gives it
    std::string output;
    std::string errors;
};

inline Ended wait_for_end(pid_t pid, const std::string& directory,
                          std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    Ended ended;
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const pid_t done = ::waitpid(pid, &ended.status, WNOHANG);
        if (done == pid) {
            ended.in_time = true;
            break;
        }
        if (done < 0) break;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ended.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ended.output = e2e::read_file(directory + "/output");
    ended.errors = e2e::read_file(directory + "/errors");
    return ended;
}

inline bool exited_with(const Ended& ended, int code) {
    return ended.in_time && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == code;
}

inline bool ended_by(const Ended& ended, int signal_number) {
    return ended.in_time && WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == signal_number;
}

}  // namespace tamborix::app_test
