/*
 * Checks that SoundGrid turns unit numbers into times and back without accumulating error. A unit
 * lasts 2048/1193182 s and its time is rounded down to whole nanoseconds, so both directions are
 * tried right at the boundaries.
 */
#include "sound/sound_grid.h"

#include <gtest/gtest.h>

namespace tamborix {
namespace {

TEST(SoundGrid, UnitTimesComeFromTheUnitNumberWithoutDrift) {
    const SoundGrid grid(ClockTime(1000));
    EXPECT_EQ(grid.time_of(0), ClockTime(1000));
    EXPECT_EQ(grid.time_of(1), ClockTime(1000 + 1716418));    // 1.716418 ms, rounded down
    EXPECT_EQ(grid.time_of(32), ClockTime(1000 + 54925401));  // one clock tick
    // 1193182 units are exactly 2048 s, however far along the count is.
    EXPECT_EQ(grid.time_of(1193182), ClockTime(1000 + 2048'000'000'000));
    EXPECT_EQ(grid.time_of(1193182LL * 5000 + 1) - grid.time_of(1193182LL * 5000),
              ClockTime(1716418));
}

// One nanosecond past a boundary still floors to that unit but already rounds up to the next.
TEST(SoundGrid, FloorAndCeilFindTheBoundariesAroundATime) {
    const SoundGrid grid(ClockTime(0));
    for (std::int64_t unit : {0LL, 1LL, 31LL, 582LL, 1193181LL, 1193182LL, 987654321LL}) {
        SCOPED_TRACE(unit);
        const ClockTime t = grid.time_of(unit);
        EXPECT_EQ(grid.unit_floor(t), unit);
        EXPECT_EQ(grid.unit_ceil(t), unit);
        EXPECT_EQ(grid.unit_floor(t + ClockTime(1)), unit);
        EXPECT_EQ(grid.unit_ceil(t + ClockTime(1)), unit + 1);
        if (unit > 0) {
            EXPECT_EQ(grid.unit_floor(t - ClockTime(1)), unit - 1);
        }
    }
    // A time before the origin gives unit 0, not a negative one.
    EXPECT_EQ(grid.unit_floor(ClockTime(-5)), 0);
}

}  // namespace
}  // namespace tamborix
