/*
 * Renders a queue of tone segments, in time order, into 16-bit square wave samples. Playing adds
 * at the back, a cut trims the back, and rendering drops segments from the front as the count of
 * rendered samples passes them; a rewind moves that count back. Times are computed from the sample
 * number, so they do not drift. Nothing here locks: calls from several threads must be serialised
 * by the caller.
 */
#include "sound/square_wave.h"

#include <algorithm>

#include "sound/queued_tone.h"
#include "sound/sound_grid.h"
#include "sound/time_scale.h"

namespace tamborix {

SquareWave::SquareWave(ClockTime first_sample, std::int64_t rate, std::int16_t amplitude)
    : m_first(first_sample), m_rate(rate), m_amplitude(amplitude) {}

ClockTime SquareWave::sample_time(std::int64_t sample) const {
    return m_first + span_of(sample, m_rate);
}

ClockTime SquareWave::known_end() const {
    return m_segments.empty() ? sample_time(m_rendered) : m_segments.back().end;
}

void SquareWave::rewind_to(std::int64_t sample) {
    if (sample >= m_rendered) return;
    // What was rendered is gone with the samples: from `sample` up to the
    // end of what was rendered the output is silent.
    const ClockTime rendered_until = sample_time(m_rendered);
    while (!m_segments.empty() && m_segments.front().end <= rendered_until) m_segments.pop_front();
    // A tone from 100 to 300 ms, rendered up to 200 and rewound to 150, is silent until 200 and
    // then sounds for its last 100 ms.
    if (!m_segments.empty() && m_segments.front().start < rendered_until)
        m_segments.front().start = rendered_until;
    m_rendered = std::max<std::int64_t>(sample, 0);
    m_phase = 0.0;
}

void SquareWave::play(const ToneSegment& segment) {
    if (segment.end > segment.start) m_segments.push_back(segment);
}

void SquareWave::cut(ClockTime at) {
    while (!m_segments.empty() && m_segments.back().start >= at) m_segments.pop_back();
    if (!m_segments.empty() && m_segments.back().end > at) m_segments.back().end = at;
}

std::int64_t SquareWave::first_sample_from(ClockTime time) const {
    if (time <= m_first) return 0;
    // Only an estimate; the loops settle on the first sample whose time is not before `time`. At
    // 44100 Hz, 1 ms is 44.1 periods, so the answer is sample 45.
    std::int64_t sample = periods_in(time - m_first, m_rate);
    while (sample_time(sample) < time) ++sample;
    while (sample > 0 && sample_time(sample - 1) >= time) --sample;
    return sample;
}

void SquareWave::render(std::span<std::int16_t> out) {
    // Run by run: the samples up to the next segment boundary share one rule.
    std::size_t done = 0;
    while (done < out.size()) {
        const ClockTime t = sample_time(m_rendered);
        while (!m_segments.empty() && m_segments.front().end <= t) m_segments.pop_front();
        const std::size_t left = out.size() - done;
        // The boundary must lie after `t`: the first sample from it is then beyond m_rendered, so
        // the run has at least one sample and the loop advances.
        const auto run_until = [&](ClockTime boundary) {
            return static_cast<std::size_t>(std::min<std::int64_t>(
                first_sample_from(boundary) - m_rendered, static_cast<std::int64_t>(left)));
        };
        std::size_t count = left;
        std::int16_t* samples = out.data() + done;
        if (m_segments.empty() || m_segments.front().start > t) {
            if (!m_segments.empty()) count = run_until(m_segments.front().start);
            std::fill_n(samples, count, std::int16_t{0});
            m_phase = 0.0;  // a tone after a rest starts on a fresh period
        } else if (m_segments.front().divisor <= silence_divisor) {
            count = run_until(m_segments.front().end);
            std::fill_n(samples, count, std::int16_t{0});
            m_phase = 0.0;
        } else {
            count = run_until(m_segments.front().end);
            // Periods per sample: divisor 1492 at 44100 Hz gives about 0.018, or some 55 samples a
            // period.
            const double step =
                static_cast<double>(base_clock_hz) /
                (static_cast<double>(m_segments.front().divisor) * static_cast<double>(m_rate));
            const auto low = static_cast<std::int16_t>(-m_amplitude);
            for (std::size_t i = 0; i < count; ++i) {
                samples[i] = m_phase < 0.5 ? m_amplitude : low;
                // The phase outlives the run, so a tone split over several calls continues without
                // a jump.
                m_phase += step;
                if (m_phase >= 1.0) m_phase -= 1.0;
            }
        }
        done += count;
        m_rendered += static_cast<std::int64_t>(count);
    }
}

}  // namespace tamborix
