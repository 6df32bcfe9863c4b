// Answers on standard output that cannot be written to their end: into a
// pipe nobody reads, the program ends quietly by SIGPIPE, as any filter does,
// whatever disposition it was started with; past a file-size limit, it says
// so in one line with status 1. Both for the program's own answers and for
// the calendar the exchange helper writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

struct Ending {
    bool signalled = false;
    int number = -1;  // the signal, or the exit status
    std::string errors;
};

// Every answer, each longer than the size limit below.
const std::vector<std::vector<std::string>> answers = {
    {"--help"}, {"--version"}, {"--list", "3"}, {"--upcoming", "366"}, {"--export-ics"},
};

constexpr rlim_t size_limit = 8;  // bytes

class AnswerEnding : public Commands {
  protected:
    void SetUp() override {
        // A calendar of them is written in several blocks.
        std::string file;
        for (int i = 0; i < 1000; ++i) {
            char date[6];
            std::snprintf(date, sizeof date, "%02d/%02d", i % 12 + 1, i % 28 + 1);
            file += record_line("ANN SMITH " + std::to_string(i), date, "BIRTHDAY");
        }
        write_occasions(file);
    }

    // Runs the program with `arguments` on 10 March 2027; `prepare` sets up
    // standard output and the rest in the child, just before the program
    // starts.
    Ending run_with(const std::vector<std::string>& arguments,
                    const std::function<void()>& prepare) const {
        // Standard error on a pipe, out of reach of the file-size limit.
        int errors[2];
        if (::pipe(errors) != 0) return {};
        const auto environment = pinned_date("2027-03-10");
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(m_directory.path().c_str()) != 0) ::_exit(120);
            const int in = ::open("/dev/null", O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(errors[1], 2) < 0) ::_exit(121);
            ::close(errors[0]);
            ::close(errors[1]);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            prepare();
            std::vector<char*> argv{const_cast<char*>(m_program.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(m_program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(errors[1]);
        int raw = 0;
        ::waitpid(child, &raw, 0);  // a few lines at most, held by the pipe
        Ending ending;
        ending.signalled = WIFSIGNALED(raw);
        ending.number = ending.signalled ? WTERMSIG(raw) : WEXITSTATUS(raw);
        FILE* pipe = ::fdopen(errors[0], "r");
        ending.errors = read_all(pipe);
        std::fclose(pipe);
        return ending;
    }
};

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) text += a + " ";
    return text;
}

// Standard output a pipe whose reading end is closed before the program
// starts, so its first write meets no reader.
void closed_pipe() {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0) ::_exit(122);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(AnswerEnding, IntoAClosedPipeEndsQuietlyBySigpipe) {
    struct Start {
        const char* what;
        std::function<void()> signals;
    };
    const std::vector<Start> starts = {
        {"as a shell starts it", [] {}},
        {"with SIGPIPE ignored", [] { ::signal(SIGPIPE, SIG_IGN); }},
        {"with SIGPIPE blocked",
         [] {
             sigset_t pipe_signal;
             sigemptyset(&pipe_signal);
             sigaddset(&pipe_signal, SIGPIPE);
             sigprocmask(SIG_BLOCK, &pipe_signal, nullptr);
         }},
    };
    for (const Start& start : starts) {
        for (const auto& arguments : answers) {
            const Ending ending = run_with(arguments, [&] {
                start.signals();
                closed_pipe();
            });
            EXPECT_TRUE(ending.signalled && ending.number == SIGPIPE)
                << shown(arguments) << start.what << ": ended by " << ending.number;
            EXPECT_EQ(ending.errors, "") << shown(arguments) << start.what;
        }
    }
}

TEST_F(AnswerEnding, PastAFileSizeLimitSaysSoInOneLineWithStatusOne) {
    for (const auto& arguments : answers) {
        const std::string answer = m_directory.file("answer");
        const Ending ending = run_with(arguments, [&] {
            const int out = ::open(answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const rlimit limit{size_limit, size_limit};
            if (out < 0 || ::dup2(out, 1) < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(123);
        });
        EXPECT_FALSE(ending.signalled) << shown(arguments) << "killed by " << ending.number;
        EXPECT_EQ(ending.number, 1) << shown(arguments);
        EXPECT_TRUE(one_line(ending.errors)) << shown(arguments) << ending.errors;
        EXPECT_NE(ending.errors.find("File too large"), std::string::npos)
            << shown(arguments) << ending.errors;
    }
}

}  // namespace
}  // namespace tamborix::app_test
