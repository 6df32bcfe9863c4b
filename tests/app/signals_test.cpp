// Every other way out and back: a signal that ends the program hands the
// terminal back first, under bash and under dash; a stop hands it back for
// as long as the program is stopped, and going on takes it again and draws
// the whole screen.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <tuple>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

// `stty -a` of the terminal, as a shell on it sees it.
std::string modes_of(const std::string& terminal) {
    std::string out;
    std::FILE* pipe = ::popen(("stty -a -F " + terminal).c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 512> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// "bash_3": the shell without its "/bin/" and the signal's number.
std::string shell_and_signal_name(
    const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
    return std::string(std::get<0>(info.param) + 5) + "_" + std::to_string(std::get<1>(info.param));
}

class ShellAndSignal : public AppTest,
                       public ::testing::WithParamInterface<std::tuple<const char*, int>> {
  protected:
    // The program under the shell, which records the modes before and after.
    TerminalSession& start_under(const std::string& shell) {
        write_occasions("");
        m_session = std::make_unique<TerminalSession>(
            e2e::LaunchOptions({shell, "-c",
                                "ulimit -c 0; stty -a > \"$1\"; \"$0\"; stty -a > \"$2\"",
                                TAMBORIX_PROGRAM, before, after})
                .in_directory(m_directory.path()));
        return *m_session;
    }
    pid_t program(TerminalSession& s) {
        const auto child = s.child_pid();
        EXPECT_TRUE(child) << "the program under the shell";
        return child.value_or(-1);
    }
    std::string before = m_directory.file("before");
    std::string after = m_directory.file("after");
};

TEST_P(ShellAndSignal, EndingSignalHandsTheTerminalBackFirst) {
    const auto [shell, signal_number] = GetParam();
    auto& s = start_under(shell);
    ASSERT_TRUE(wait_for_count(11, 1)) << "waited for the count-up";
    const pid_t pid = program(s);
    ASSERT_GT(pid, 0);
    ::kill(pid, signal_number);
    EXPECT_TRUE(s.wait_for_exit().has_value()) << "waited for the shell to end";
    EXPECT_EQ(e2e::read_file(after), e2e::read_file(before));
    EXPECT_TRUE(s.cursor().visible);
    EXPECT_EQ(const_cast<e2e::TerminalEmulator&>(s.screen()).encode(Key::Up), "\x1b[A")
        << "keypad mode off";
    // Kept, though a fault cannot wait to place the cursor (it hands back
    // on a fresh last row) and the shell may tell of the end below it.
    EXPECT_TRUE(row_with(count_up_text)) << "the screen kept";
}

INSTANTIATE_TEST_SUITE_P(Signals, ShellAndSignal,
                         ::testing::Combine(::testing::Values("/bin/bash", "/bin/dash"),
                                            ::testing::Values(SIGQUIT, SIGUSR1, SIGALRM, SIGABRT)),
                         shell_and_signal_name);

class Stopped : public ShellAndSignal {};

TEST_P(Stopped, WhileStoppedTheTerminalIsHandedBackAndGoingOnTakesItAgain) {
    const auto [shell, signal_number] = GetParam();
    auto& s = start_under(shell);
    ASSERT_TRUE(wait_for_count(11, 1)) << "waited for the count-up";
    const pid_t pid = program(s);
    ASSERT_GT(pid, 0);
    // A test that fails half-way must not leave the program stopped.
    struct KillIfFailed {
        pid_t pid;
        ~KillIfFailed() {
            if (::testing::Test::HasFailure()) ::kill(pid, SIGKILL);
        }
    } guard{pid};
    ::kill(pid, signal_number);
    // SIGSTOP cannot be caught: only going on again can be looked after.
    if (signal_number == SIGTSTP) {
        ASSERT_TRUE(s.wait_until([](const TerminalSession& t) { return t.cursor().visible; }))
            << "waited for the cursor to be shown";
        EXPECT_EQ(modes_of(s.terminal_name()), e2e::read_file(before));
    }
    // Meanwhile someone else draws on the terminal.
    {
        const int fd = ::open(s.terminal_name().c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        const std::string noise = "\x1b[H\x1b[2JSOMEONE ELSE";
        EXPECT_EQ(::write(fd, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
        ::close(fd);
    }
    ASSERT_TRUE(wait_for(1, 1, "SOMEONE ELSE")) << "waited for the other output";

    ::kill(pid, SIGCONT);
    ASSERT_TRUE(s.wait_until([&](const TerminalSession& t) {
        return !t.cursor().visible && row(1) == listing_heading()[0] && shows(8, 1, menu_text);
    })) << "waited for the whole screen again";
    EXPECT_NE(modes_of(s.terminal_name()).find("-icanon"), std::string::npos) << "raw mode";
    s.send("u");
    EXPECT_TRUE(wait_for_fresh_entry_screen()) << "keys work again";
    // In the entry screen's key loop the break takes effect with a key.
    s.send(
        "\x1c"
        "x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(e2e::read_file(after), e2e::read_file(before));
}

INSTANTIATE_TEST_SUITE_P(Signals, Stopped,
                         ::testing::Combine(::testing::Values("/bin/bash", "/bin/dash"),
                                            ::testing::Values(SIGTSTP, SIGSTOP)),
                         shell_and_signal_name);

}  // namespace
}  // namespace tamborix::app_test
