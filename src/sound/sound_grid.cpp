#include "sound/sound_grid.h"

#include "sound/time_scale.h"

namespace tamborix {

namespace {

// A unit is 2048 base clocks: 1193182 units take 2048 s.
constexpr std::int64_t period_ns = base_clocks_per_unit * ns_per_second;

std::int64_t offset_ns(std::int64_t unit) {
    return scale_down(unit, period_ns, base_clock_hz);
}

}  // namespace

ClockTime SoundGrid::time_of(std::int64_t unit) const {
    return m_epoch + ClockTime(offset_ns(unit < 0 ? 0 : unit));
}

std::int64_t SoundGrid::unit_floor(ClockTime time) const {
    const std::int64_t since = (time - m_epoch).count();
    if (since <= 0) return 0;
    std::int64_t unit = scale_down(since, base_clock_hz, period_ns);
    // offset_ns rounds down, so the next boundary can sit at `since` itself.
    while (offset_ns(unit + 1) <= since) ++unit;
    return unit;
}

std::int64_t SoundGrid::unit_ceil(ClockTime time) const {
    const std::int64_t unit = unit_floor(time);
    return time_of(unit) >= time ? unit : unit + 1;
}

}  // namespace tamborix
