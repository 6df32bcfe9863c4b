#include "sound/sound_grid.h"

namespace tamborix {

namespace {

// 2048 base clocks are 2048 s worth of nanoseconds per 1193182 units; split
// into whole and remaining periods so that no product overflows 64 bits.
constexpr std::int64_t period_ns = base_clocks_per_unit * 1'000'000'000;

std::int64_t offset_ns(std::int64_t unit) {
    return (unit / base_clock_hz) * period_ns + (unit % base_clock_hz) * period_ns / base_clock_hz;
}

}  // namespace

ClockTime SoundGrid::time_of(std::int64_t unit) const {
    return m_epoch + ClockTime(offset_ns(unit < 0 ? 0 : unit));
}

std::int64_t SoundGrid::unit_floor(ClockTime time) const {
    const std::int64_t since = (time - m_epoch).count();
    if (since <= 0) return 0;
    std::int64_t unit =
        (since / period_ns) * base_clock_hz + (since % period_ns) * base_clock_hz / period_ns;
    // offset_ns rounds down, so the next boundary can sit at `since` itself.
    while (offset_ns(unit + 1) <= since) ++unit;
    return unit;
}

std::int64_t SoundGrid::unit_ceil(ClockTime time) const {
    const std::int64_t unit = unit_floor(time);
    return time_of(unit) >= time ? unit : unit + 1;
}

}  // namespace tamborix
