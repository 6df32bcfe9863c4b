// Time for the parts that keep time (the speaker, the key decoder's Escape
// delay). Times are nanoseconds since the clock's own epoch. Tests use a
// virtual clock that only moves when told to.
#pragma once

#include <chrono>

namespace tamborix {

using ClockTime = std::chrono::nanoseconds;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual ClockTime now() const = 0;
    // Returns at the deadline at the earliest; may return later. Also returns
    // early when a termination signal arrives, so waits stay interruptible.
    virtual void sleep_until(ClockTime deadline) = 0;
};

// CLOCK_MONOTONIC with absolute deadlines, so waits on a grid never drift.
class MonotonicClock final : public Clock {
  public:
    ClockTime now() const override;
    void sleep_until(ClockTime deadline) override;
};

// Moves only through sleep_until (to the deadline) and advance().
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(ClockTime start = ClockTime{0}) : m_now(start) {}
    ClockTime now() const override { return m_now; }
    void sleep_until(ClockTime deadline) override {
        if (deadline > m_now) m_now = deadline;
    }
    void advance(ClockTime by) { m_now += by; }

  private:
    ClockTime m_now;
};

}  // namespace tamborix
