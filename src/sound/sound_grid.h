// The speaker's time grid: sound units of 2048/1193182 s counted from an
// epoch, and clock ticks of 32 units on the same grid. Unit times are computed
// from the unit number in exact integer arithmetic, so a long run of units
// never accumulates rounding error.
#pragma once

#include <cstdint>

#include "runtime/clock.h"

namespace tamborix {

inline constexpr std::int64_t base_clock_hz = 1193182;
inline constexpr std::int64_t base_clocks_per_unit = 2048;
inline constexpr std::int64_t units_per_tick = 32;

class SoundGrid {
  public:
    explicit SoundGrid(ClockTime epoch) : m_epoch(epoch) {}

    ClockTime epoch() const { return m_epoch; }
    // The boundary at which unit `unit` begins (unit >= 0).
    ClockTime time_of(std::int64_t unit) const;
    // The last boundary at or before `time`; 0 before the epoch.
    std::int64_t unit_floor(ClockTime time) const;
    // The first boundary at or after `time`.
    std::int64_t unit_ceil(ClockTime time) const;

  private:
    ClockTime m_epoch;
};

}  // namespace tamborix
