/*
 * Checks how wait_until reaches its deadline: through turns of the idle work when some is given,
 * by the clock's own sleep when none is, and by an exception when a termination is pending. The
 * clock is virtual, so the tests step through time instead of really waiting.
 */
#include "runtime/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {
namespace {

using namespace std::chrono_literals;

// Idle work that moves a virtual clock in steps of its own and records the
// times it was asked to wait until.
class SteppingIdle final : public IdleWork {
  public:
    SteppingIdle(VirtualClock& clock, ClockTime step) : m_clock(clock), m_step(step) {}
    void idle_until(Clock& clock, ClockTime until) override {
        EXPECT_EQ(&clock, &m_clock);
        untils.push_back(until);
        // Capped at the deadline: with 30 ms steps the fourth turn, from 1.09 s, stops at 1.1 s
        // and not 1.12 s.
        m_clock.sleep_until(std::min(until, m_clock.now() + m_step));
    }
    std::vector<ClockTime> untils;

  private:
    VirtualClock& m_clock;
    ClockTime m_step;
};

TEST(Wait, IdleWorkHasItsTurnsUntilTheDeadline) {
    VirtualClock clock(1s);
    SteppingIdle idle(clock, 30ms);
    wait_until(clock, 1s + 100ms, &idle);
    EXPECT_EQ(clock.now(), 1s + 100ms);
    // Four turns: 30, 60, 90 and the rest; each one told the whole deadline.
    EXPECT_EQ(idle.untils, std::vector<ClockTime>(4, 1s + 100ms));
}

TEST(Wait, PassedDeadlineGivesNoTurn) {
    VirtualClock clock(1s);
    SteppingIdle idle(clock, 30ms);
    // A deadline equal to the present counts as passed, just like the earlier one below.
    wait_until(clock, 1s, &idle);
    wait_until(clock, 500ms, &idle);
    EXPECT_TRUE(idle.untils.empty());
}

TEST(Wait, WithoutIdleWorkTheClockSleepsToTheDeadline) {
    VirtualClock clock(2s);
    wait_until(clock, 3s, nullptr);
    EXPECT_EQ(clock.now(), 3s);
}

TEST(WaitTermination, SignalEndsTheWaitBeforeAnyTurn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The request is made in a child process, so it cannot end waits in other tests.
    EXPECT_EXIT(
        {
            VirtualClock clock;
            SteppingIdle idle(clock, 1ms);
            request_termination(SIGTERM);
            try {
                wait_until(clock, 1s, &idle);
            } catch (const TerminationRequest& r) {
                // Exit code 3 needs both no turn taken and the right signal; 5 means the wait
                // returned normally.
                std::_Exit(idle.untils.empty() && r.signal_number() == SIGTERM ? 3 : 4);
            }
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace tamborix
