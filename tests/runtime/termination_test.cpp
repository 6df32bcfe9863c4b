// The one wake-up pipe that every handled signal writes to: the terminal's
// signals are taken from it as events, and a termination outlives that.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cstdlib>

#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {
namespace {

bool readable(int fd) {
    pollfd wake{fd, POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0;
}

TEST(SignalPath, EachTerminalSignalWakesThePipeAndIsTakenOnce) {
    struct Case {
        int signal_number;
        bool resized, stop, resumed;
    };
    const Case cases[] = {
        {SIGWINCH, true, false, false},
        {SIGTSTP, false, true, false},
        {SIGCONT, false, false, true},
    };
    watch_terminal_signals();
    ASSERT_GE(signal_wake_fd(), 0);
    take_terminal_signals();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal_number);
        ASSERT_FALSE(readable(signal_wake_fd()));
        ::raise(c.signal_number);
        EXPECT_TRUE(readable(signal_wake_fd()));
        const TerminalSignals taken = take_terminal_signals();
        EXPECT_EQ(taken.resized, c.resized);
        EXPECT_EQ(taken.stop, c.stop);
        EXPECT_EQ(taken.resumed, c.resumed);
        EXPECT_FALSE(readable(signal_wake_fd()));
        EXPECT_FALSE(take_terminal_signals().any());
    }
    unwatch_terminal_signals();
    // The action found before watching is back: SIGWINCH's default ignores it.
    ::raise(SIGWINCH);
    EXPECT_FALSE(readable(signal_wake_fd()));
    EXPECT_FALSE(take_terminal_signals().any());
}

// In a child of its own: a termination cannot be taken back.
TEST(SignalPath, ATerminationWakesTheSamePipeAndStaysPendingWhenTheTerminalsSignalsAreTaken) {
    EXPECT_EXIT(
        {
            install_termination_handlers();
            watch_terminal_signals();
            take_terminal_signals();
            if (readable(signal_wake_fd())) std::_Exit(10);
            ::raise(SIGTERM);
            if (!readable(signal_wake_fd())) std::_Exit(11);
            if (take_terminal_signals().any()) std::_Exit(12);
            if (pending_termination_signal() != SIGTERM) std::_Exit(13);
            try {
                throw_if_termination_requested();
            } catch (const TerminationRequest& request) {
                std::_Exit(request.signal_number() == SIGTERM ? 0 : 14);
            }
            std::_Exit(15);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tamborix
