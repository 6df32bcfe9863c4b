// The terminal's wait shares the program's one wake-up pipe with every other
// wait: a look at the terminal's events empties it, and a termination that
// arrived meanwhile must still end the next wait.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "console/tty.h"
#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {
namespace {

// In a child of its own: a termination cannot be taken back.
TEST(TtyWait, ATerminationWhoseWakeWasTakenWithTheEventsStillEndsTheWait) {
    EXPECT_EXIT(
        {
            int controller = -1;
            int device = -1;
            if (::openpty(&controller, &device, nullptr, nullptr, nullptr) != 0) std::_Exit(10);
            install_termination_handlers();
            // A wait that never ends is ended by this, a failure.
            ::signal(SIGALRM, SIG_DFL);
            ::alarm(10);
            Tty tty(device, device);
            ::raise(SIGTERM);
            ::raise(SIGWINCH);
            if (!tty.take_events().resized) std::_Exit(11);
            try {
                tty.wait(std::nullopt);
            } catch (const TerminationRequest& request) {
                tty.restore();
                std::_Exit(request.signal_number() == SIGTERM ? 0 : 12);
            }
            std::_Exit(13);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tamborix
