/*
 * Loads a capture into memory, cuts it into stretches of sound and silence, and locates a change
 * of pitch within one stretch. read_wav supplies the Recording that the other two work on, and the
 * bounds of a run from sample_runs serve as the range for pitch_change. Positions are sample
 * indexes throughout; Recording::units turns their differences into time.
 */
#include "wav_analysis.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tamborix::bench {

namespace {

// The casts to unsigned char keep bytes above 127 from being sign-extended into the higher bits.
std::uint32_t little32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::uint16_t little16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

}  // namespace

std::optional<Recording> read_wav(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open " + path;
        return std::nullopt;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) {
        why = "not a WAV file";
        return std::nullopt;
    }
    Recording recording;
    int channels = 0, bits = 0, format = 0;
    std::size_t at = 12;
    // A chunk is looked at only if its 8-byte header is complete; a shorter tail ends the walk.
    while (at + 8 <= file.size()) {
        const std::string id = file.substr(at, 4);
        const std::uint32_t size = little32(file.data() + at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= file.size()) {
            format = little16(file.data() + body);
            channels = little16(file.data() + body + 2);
            recording.rate = static_cast<int>(little32(file.data() + body + 4));
            bits = little16(file.data() + body + 14);
        } else if (id == "data") {
            // This also turns away a data chunk that comes before any format chunk, as the three
            // values are then still 0.
            if (format != 1 || channels != 1 || bits != 16) {
                why = "not mono 16-bit PCM";
                return std::nullopt;
            }
            std::size_t length = file.size() - body;
            // A size larger than what the file holds is cut to the bytes present.
            if (size != 0) length = std::min<std::size_t>(length, size);
            // An odd last byte is half a sample and is left out.
            recording.samples.resize(length / 2);
            std::memcpy(recording.samples.data(), file.data() + body, recording.samples.size() * 2);
            return recording;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6 bytes.
        at = body + size + (size & 1);
    }
    why = "no data chunk";
    return std::nullopt;
}

// The runs cover the recording without gaps: 0 0 5 -5 0 gives a rest of 2 from 0, a tone of 2 from
// 2 and a rest of 1 from 4.
std::vector<SampleRun> sample_runs(const Recording& recording) {
    std::vector<SampleRun> runs;
    const auto& s = recording.samples;
    for (std::size_t i = 0; i < s.size();) {
        const bool sounding = s[i] != 0;
        std::size_t j = i;
        while (j < s.size() && (s[j] != 0) == sounding) ++j;
        runs.push_back({static_cast<std::int64_t>(i), static_cast<std::int64_t>(j - i), sounding});
        i = j;
    }
    return runs;
}

std::optional<double> pitch_change(const Recording& recording, std::int64_t begin, std::int64_t end,
                                   double before, double after) {
    // Sample positions are counted in int64_t; those asked for lie in the recording.
    const auto above_zero = [&](std::int64_t i) {
        return recording.samples[static_cast<std::size_t>(i)] > 0;
    };
    // Each entry is the first sample on the other side of zero, so neighbouring entries are half a
    // period apart.
    std::vector<std::int64_t> changes;
    for (std::int64_t i = begin + 1; i < end; ++i)
        if (above_zero(i) != above_zero(i - 1)) changes.push_back(i);
    // A full half-period of the first pitch measures its length give or take
    // the one sample of rounding to the sample grid.
    std::optional<std::size_t> last_full;
    // The scan runs to the end to keep the last match. With a half-period of 24, a gap of 23 or
    // more counts, while gaps of 10 or 12 from higher pitches do not.
    for (std::size_t k = 0; k + 1 < changes.size(); ++k)
        if (changes[k + 1] - changes[k] >= before - 1) last_full = k;
    if (!last_full) return std::nullopt;
    const std::size_t straddling = *last_full + 1;
    // No crossing follows the last full half-period, so there is nothing to split and that
    // crossing is the answer.
    if (straddling + 1 >= changes.size()) return static_cast<double>(changes.back());
    // a samples at the first pitch and L - a at the second make up half a
    // period between them: a / before + (L - a) / after = 1.
    const double length = static_cast<double>(changes[straddling + 1] - changes[straddling]);
    // With before = 20, after = 10 and a length of 15, a = (1 - 1.5) / (0.05 - 0.1) = 10, and
    // 10/20 + 5/10 makes 1. The two pitches must differ, or the divisor is 0.
    double a = (1 - length / after) / (1 / before - 1 / after);
    // Rounding to whole samples can push the result outside the interval: a length of 9 in that
    // example gives -2, which becomes 0.
    a = std::clamp(a, 0.0, length);
    return static_cast<double>(changes[straddling]) + a;
}

}  // namespace tamborix::bench
