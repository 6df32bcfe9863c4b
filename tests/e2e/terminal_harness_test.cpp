// The harness's own waits: what a test waits for may come about while the
// program prints nothing (a file opened, a lock taken), and the wait must
// see it then, not only when output comes or its time runs out.
#include <gtest/gtest.h>

#include "e2e/terminal_harness.h"

namespace tamborix::e2e {
namespace {

TEST(TerminalHarness, AWaitAsksAgainWhileTheProgramPrintsNothing) {
    TerminalSession quiet({"/bin/sh", "-c", "sleep 5"});
    int asked = 0;
    EXPECT_FALSE(quiet.wait_until(
        [&](const TerminalSession&) {
            ++asked;
            return false;
        },
        600ms, "nothing (this wait is meant to run out)"));
    // At least every 50 ms: about a dozen times. A wait that looks only when
    // output comes asks twice, at its start and at its end.
    EXPECT_GE(asked, 5);
}

}  // namespace
}  // namespace tamborix::e2e
