// Reading back what the audio library wrote: a mono 16-bit WAV file, split
// into tones (runs of non-zero samples) and rests (runs of zeros), and the
// place inside one tone where its pitch changes. Times are in samples.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamborix::bench {

// The speaker's time unit, 2048 / 1193182 s.
inline constexpr double sound_unit_seconds = 2048.0 / 1193182.0;

struct Recording {
    int rate = 0;
    std::vector<std::int16_t> samples;

    double units(double sample_count) const { return sample_count / rate / sound_unit_seconds; }
    // Half a period of the pitch 1193182 / divisor Hz, in samples.
    double half_period(int divisor) const { return rate * divisor / (2.0 * 1193182.0); }
};

// Mono 16-bit PCM only. A data size of 0, left by a writer that was not
// closed, means: up to the end of the file.
std::optional<Recording> read_wav(const std::string& path, std::string& why);

struct SampleRun {
    std::int64_t start = 0;
    std::int64_t length = 0;
    bool sounding = false;
    std::int64_t end() const { return start + length; }
};

// Maximal runs of zero and of non-zero samples, in order.
std::vector<SampleRun> sample_runs(const Recording& recording);

// Where, within [begin, end), a square wave of half-period `before` gives
// way to one of half-period `after` (both in samples), the phase running on
// across the change: the last full half-period of the first pitch is found,
// and the half-period that straddles the change is split by how far each
// pitch moved the phase. nullopt when no half-period of the first pitch is
// there.
std::optional<double> pitch_change(const Recording& recording, std::int64_t begin, std::int64_t end,
                                   double before, double after);

}  // namespace tamborix::bench
