/*
 * Turns sound requests into tones measured in sound units, queues them on the schedule and passes
 * the tones it starts to the output as spans of clock time. The schedule is settled to the present
 * unit before it is asked what runs or waits. Waiting follows the clock and not the output, so a
 * null output leaves the timing unchanged.
 */
#include "sound/speaker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "runtime/run_time_error.h"
#include "runtime/wait.h"
#include "sound/audio_output.h"
#include "sound/sound_grid.h"
#include "sound/tone_schedule.h"
#include "sound/tune_language.h"

namespace tamborix {

namespace {

// At this limit a tone has 67108864 * 32 = 2147483648 units, which still fits its 32-bit count.
constexpr double max_duration_ticks = 67108864.0;
constexpr long lowest_frequency = 37;
constexpr long highest_frequency = 32767;
constexpr QueuedTone beep_tone{1492, 144, 0};
constexpr std::int64_t beep_ticks = 8;
constexpr std::int64_t foreground_margin_units = 10;

}  // namespace

Speaker::Speaker(Clock& clock, AudioOutput* output, IdleWork* idle)
    : m_clock(clock), m_output(output), m_idle(idle), m_grid(clock.now()) {}

Speaker::~Speaker() {
    if (m_output) m_output->cut(m_clock.now());
}

void Speaker::sound_tone(long frequency, double duration, Where where) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(duration >= 0.0 && duration <= max_duration_ticks))
        raise_error(error::illegal_argument, where);
    if (duration == 0.0) {
        silence();
        return;
    }
    if (frequency < lowest_frequency || frequency > highest_frequency)
        raise_error(error::illegal_argument, where);
    // The division rounds down: 440 Hz gives 2711, and the highest frequency, 32767 Hz, gives 36,
    // the silence divisor, so it becomes a timed rest.
    const auto divisor = static_cast<std::uint16_t>(base_clock_hz / frequency);
    // Round to nearest with ties to even (the default rounding mode).
    auto sounding = static_cast<std::uint32_t>(std::nearbyint(duration * units_per_tick));
    // Durations up to 1/64 tick round to zero units, but a tone needs one.
    if (sounding == 0) sounding = 1;
    queue(QueuedTone{divisor, sounding, 0});
}

void Speaker::sound_beep() {
    queue(beep_tone);
    // Counted from the start of the current tick: at unit 100, in tick 3, the wait ends at unit (3
    // + 8) * 32 = 352.
    const std::int64_t tick = m_grid.unit_floor(m_clock.now()) / units_per_tick;
    wait_for_unit((tick + beep_ticks) * units_per_tick);
}

void Speaker::play_tune(const BasicString& text, Where where) {
    read_tune(
        text.bytes(), m_settings, [this](const QueuedTone& tone) { queue(tone); }, where);
    if (m_settings.mode == TuneMode::Background) return;
    const std::int64_t now = settled_now();
    if (const auto unit = m_schedule.foreground_return(now, foreground_margin_units))
        wait_for_unit(*unit);
}

void Speaker::reset_sound() {
    m_schedule.clear();
    m_settings = TuneSettings{};
    if (m_output) m_output->cut(m_clock.now());
}

void Speaker::start_output() {
    if (m_output) m_output->start_opening();
}

void Speaker::drain_sound() {
    const std::int64_t now = settled_now();
    // Tones held back by a silencing are queued too: play them out.
    if (!m_schedule.running(now) && m_schedule.has_held()) start_held();
    if (const auto end = m_schedule.end(settled_now())) wait_for_unit(*end);
    m_schedule.settle(settled_now());
}

std::int64_t Speaker::settled_now() {
    const std::int64_t now = m_grid.unit_floor(m_clock.now());
    m_schedule.settle(now);
    return now;
}

void Speaker::wait_for_unit(std::int64_t unit) {
    wait_until(m_clock, m_grid.time_of(unit), m_idle);
}

void Speaker::silence() {
    // One clock reading serves both, so the schedule stops in the same unit in which the output is
    // cut.
    const ClockTime at = m_clock.now();
    const std::int64_t now = m_grid.unit_floor(at);
    m_schedule.settle(now);
    if (!m_schedule.running(now)) return;
    m_schedule.silence(now);
    if (m_output) m_output->cut(at);
}

void Speaker::start_held() {
    const ClockTime at = m_clock.now();
    emit(m_schedule.start_held(m_grid.unit_floor(at), m_grid.unit_ceil(at)));
}

void Speaker::queue(const QueuedTone& tone) {
    for (;;) {
        const std::int64_t now = settled_now();
        if (m_schedule.waiting(now) < tone_queue_capacity) break;
        // A full queue held back by a silencing would never drain by itself.
        if (!m_schedule.running(now)) {
            start_held();
            continue;
        }
        wait_for_unit(*m_schedule.next_take(now));
    }
    // Read afresh because the loop may have waited; taking both bounds from one reading makes them
    // equal on a boundary and adjacent units otherwise.
    const ClockTime at = m_clock.now();
    emit(m_schedule.append(tone, m_grid.unit_floor(at), m_grid.unit_ceil(at)));
}

void Speaker::emit(const std::vector<ScheduledTone>& started) {
    if (!m_output) return;
    for (const auto& t : started)
        m_output->play({m_grid.time_of(t.start), m_grid.time_of(t.sound_end()), t.tone.divisor});
}

}  // namespace tamborix
