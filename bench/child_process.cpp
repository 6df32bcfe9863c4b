/*
 * Both public calls go through one function that spawns the command with its standard output
 * redirected, drains the pipe if there is one, then reaps the child and fills the result from its
 * wait status and resource usage. The clock covers all of that, so time spent draining counts too.
 * A failed pipe or spawn throws, while a command that runs and fails shows only in the status.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace tamborix::bench {

namespace {

// Standard output to a file, or to a pipe read to its end by the parent.
struct Output {
    std::string path;  // empty: a pipe
};

CommandRun run_with(const std::vector<std::string>& arguments, const Output& output) {
    // These pointers borrow from `arguments`, which must name at least the program; the spawn
    // needs the closing null.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // -1 means no pipe, which the later closes and the read loop test for.
    int ends[2] = {-1, -1};
    if (output.path.empty() && ::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output.path.empty())
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CommandRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Needed before reading: while the parent holds a write end, read never reports the end.
    if (ends[1] >= 0) ::close(ends[1]);  // the child holds its own copy
    if (error != 0) {
        if (ends[0] >= 0) ::close(ends[0]);
        throw std::runtime_error(arguments[0] + ": " + std::strerror(error));
    }
    // Drained before the wait, since a child blocked on a full pipe would never exit.
    if (ends[0] >= 0) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            break;
        }
        ::close(ends[0]);
    }

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An exit with 3 gives 3; a kill by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_rss_kib = usage.ru_maxrss;
    const auto seconds_of = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    return run;
}

}  // namespace

CommandRun run_command(const std::vector<std::string>& arguments, const std::string& output_path) {
    return run_with(arguments, {output_path});
}

CommandRun run_command_on_pipe(const std::vector<std::string>& arguments) {
    return run_with(arguments, {});
}

}  // namespace tamborix::bench
