#include "sound_server/recorded_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tamborix::sound_server {

namespace {

// The program's waves swing to about 6000 either way; ringing at a tone's
// edges and the resampler's tails stay well below this.
constexpr int loud = 2000;
constexpr double shortest_rest_s = 0.0005;

// Rising zero crossings in [from, to), each placed between its two samples.
std::vector<double> rising_crossings(const std::vector<std::int16_t>& s, std::size_t from,
                                     std::size_t to) {
    std::vector<double> at;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            at.push_back(static_cast<double>(i - 1) +
                         static_cast<double>(-s[i - 1]) / static_cast<double>(s[i] - s[i - 1]));
        }
    }
    return at;
}

// Crossings where the pitch changes. Single periods vary by a sample, since
// the program's wave changes sign only on its own samples, so the mean
// period of eight crossings before is compared with that of eight after; of
// a run of crossings where they differ by more than 3 %, the change is
// where they differ most.
std::vector<std::size_t> pitch_changes(const std::vector<double>& crossings) {
    constexpr std::size_t window = 8;
    std::vector<std::size_t> changes;
    double best = 0;
    std::size_t best_at = 0;
    for (std::size_t i = window; i + window < crossings.size(); ++i) {
        const double before = (crossings[i] - crossings[i - window]) / window;
        const double after = (crossings[i + window] - crossings[i]) / window;
        const double difference = std::abs(after - before) / before;
        if (difference > 0.03) {
            if (difference > best) {
                best = difference;
                best_at = i;
            }
        } else if (best > 0) {
            changes.push_back(best_at);
            best = 0;
        }
    }
    if (best > 0) changes.push_back(best_at);
    return changes;
}

double frequency_of(const std::vector<double>& crossings, std::size_t from, std::size_t to,
                    int rate) {
    // From the crossings strictly inside, clear of the changes at either end.
    if (to < from + 4) return 0;
    return static_cast<double>(to - from - 3) * rate / (crossings[to - 2] - crossings[from + 1]);
}

}  // namespace

std::vector<HeardPart> parts_heard(const std::vector<std::int16_t>& samples, int rate) {
    const auto shortest_rest = static_cast<std::size_t>(shortest_rest_s * rate);
    // Runs of loud samples, joined across quiet stretches too short for a rest.
    std::vector<std::pair<std::size_t, std::size_t>> tones;  // [first, last]
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < loud) continue;
        if (!tones.empty() && i - tones.back().second <= shortest_rest)
            tones.back().second = i;
        else
            tones.emplace_back(i, i);
    }
    std::vector<HeardPart> parts;
    const auto seconds = [rate](std::size_t n) { return static_cast<double>(n) / rate; };
    for (std::size_t k = 0; k < tones.size(); ++k) {
        const auto [first, last] = tones[k];
        if (k > 0) {
            const std::size_t rest_from = tones[k - 1].second + 1;
            parts.push_back({false, seconds(rest_from), seconds(first - rest_from), 0});
        }
        // One tone, or several of different pitches back to back.
        const std::vector<double> crossings = rising_crossings(samples, first, last + 1);
        std::vector<std::size_t> bounds = pitch_changes(crossings);
        double from = static_cast<double>(first);
        std::size_t from_crossing = 0;
        bounds.push_back(crossings.size());
        for (const std::size_t bound : bounds) {
            const double to =
                bound < crossings.size() ? crossings[bound] : static_cast<double>(last + 1);
            parts.push_back({true, from / rate, (to - from) / rate,
                             frequency_of(crossings, from_crossing, bound, rate)});
            from = to;
            from_crossing = bound;
        }
    }
    return parts;
}

}  // namespace tamborix::sound_server
