// Counts at a rate and the times they take, in exact integer arithmetic: the
// one place where the sound turns clock time into units or samples and back.
#pragma once

#include <cstdint>

#include "runtime/clock.h"

namespace tamborix {

inline constexpr std::int64_t ns_per_second = 1'000'000'000;

// value * numerator / denominator rounded down, for value >= 0, without the
// whole product: exact as long as (denominator - 1) * numerator fits.
constexpr std::int64_t scale_down(std::int64_t value, std::int64_t numerator,
                                  std::int64_t denominator) {
    return (value / denominator) * numerator + (value % denominator) * numerator / denominator;
}

// The time `count` periods of 1/rate s take, rounded down to a nanosecond.
constexpr ClockTime span_of(std::int64_t count, std::int64_t rate) {
    return ClockTime(scale_down(count, ns_per_second, rate));
}

// The whole periods of 1/rate s within the span; none in a span of 0 or less.
constexpr std::int64_t periods_in(ClockTime span, std::int64_t rate) {
    return span.count() <= 0 ? 0 : scale_down(span.count(), rate, ns_per_second);
}

}  // namespace tamborix
