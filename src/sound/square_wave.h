// Renders the speaker's timeline as 16-bit mono samples: a square wave of the
// segment's pitch, its phase carried from one tone to the next, and zero
// samples for silence. A tone never yields a zero sample, so the zeros alone
// tell tones from rests.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "sound/audio_output.h"

namespace tamborix {

class SquareWave {
  public:
    // Sample k renders the timeline at first_sample + k / rate.
    SquareWave(ClockTime first_sample, std::int64_t rate, std::int16_t amplitude);

    void play(const ToneSegment& segment);
    void cut(ClockTime at);
    // Renders the next out.size() samples.
    void render(std::span<std::int16_t> out);

    std::int64_t rendered() const { return m_rendered; }
    ClockTime sample_time(std::int64_t sample) const;
    // The end of the last segment still to render; before it the timeline
    // is known, after it nothing sounds yet.
    ClockTime known_end() const;
    // Renders again from sample `sample`, earlier than rendered(): the
    // samples rendered from there on were dropped, and their time now comes
    // out silent; what follows them sounds as before.
    void rewind_to(std::int64_t sample);

  private:
    // The first sample whose time is at or after `time`.
    std::int64_t first_sample_from(ClockTime time) const;

    ClockTime m_first;
    std::int64_t m_rate;
    std::int16_t m_amplitude;
    std::deque<ToneSegment> m_segments;
    std::int64_t m_rendered = 0;
    double m_phase = 0.0;  // in periods, [0, 1)
};

}  // namespace tamborix
