// The sound's time scaling against 128-bit arithmetic, at the sizes it meets:
// days of nanoseconds, the base clock's units and common sample rates.
#include "sound/time_scale.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tamborix {
namespace {

// The __extension__ keyword keeps pedantic builds from warning about a type outside the C++
// standard.
__extension__ typedef __int128 WideInt;  // the compiler's own 128-bit integers

// Multiplies before dividing, with room for the whole product. The division drops the fraction,
// which for the non-negative values below means rounding down.
std::int64_t wide(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
    return static_cast<std::int64_t>(static_cast<WideInt>(value) * numerator / denominator);
}

TEST(TimeScale, AgreesWithTheFullProduct) {
    constexpr std::int64_t day_ns = 86'400 * ns_per_second;
    // 1193182 units last 2048 seconds, about 582.6 units a second.
    constexpr std::int64_t unit_period_ns = 2048 * ns_per_second;
    struct Case {
        std::int64_t value, numerator, denominator;
    };
    // The values sit at and just below whole seconds, where a rounding slip shows. The 30-day rows
    // have products beyond 64 bits: 2.592e15 ns times 96000 is about 2.5e20, while the limit is
    // about 9.2e18.
    const Case cases[] = {
        {0, ns_per_second, 44'100},
        {1, ns_per_second, 44'100},
        {44'099, ns_per_second, 44'100},
        {44'100, ns_per_second, 44'100},
        {30 * day_ns / ns_per_second * 48'000 + 47'999, ns_per_second, 48'000},
        {day_ns - 1, 44'100, ns_per_second},
        {30 * day_ns + 999'999'999, 96'000, ns_per_second},
        {1'193'181, unit_period_ns, 1'193'182},
        {582 * 86'400 * 30, unit_period_ns, 1'193'182},
        {30 * day_ns + 12'345, 1'193'182, unit_period_ns},
        {unit_period_ns - 1, 1'193'182, unit_period_ns},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scale_down(c.value, c.numerator, c.denominator),
                  wide(c.value, c.numerator, c.denominator))
            << c.value << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(TimeScale, SpansAndPeriodsAtARate) {
    EXPECT_EQ(span_of(44'100, 44'100), std::chrono::seconds(1));
    EXPECT_EQ(span_of(1, 44'100), ClockTime(22'675));  // 22675.7 ns, rounded down
    // 22675 ns is just short of one period and 22676 just past it, so span_of(1, 44'100) does not
    // convert back to 1.
    EXPECT_EQ(periods_in(ClockTime(22'675), 44'100), 0);
    EXPECT_EQ(periods_in(ClockTime(22'676), 44'100), 1);
    // A tiny negative span gives 0, not -1.
    EXPECT_EQ(periods_in(ClockTime(-5), 44'100), 0);
    EXPECT_EQ(periods_in(std::chrono::milliseconds(20), 48'000), 960);
}

}  // namespace
}  // namespace tamborix
