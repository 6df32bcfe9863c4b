/*
 * Loads a mono 16-bit WAV file and recovers from its samples which tones and rests it holds.
 * read_capture walks the file's chunks up to the sample data and fills a Capture, which
 * cut_into_parts then scans. The scan groups equal neighbouring samples into runs and drops the
 * silent ends. It turns each remaining zero run into a rest and joins non-zero runs into tones,
 * taking each run as one half-period of a square wave.
 */
#include "capture_analysis.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tamborix {

namespace {

// The caller must have checked that four bytes exist from `at`. The casts through unsigned char
// keep a byte of 0x80 or more from spreading its sign into the higher bits.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

struct Run {
    std::int64_t start;
    std::int64_t length;
    bool zero;
};

// A half-period that differs this much from the tone's usual one starts a
// new tone (adjacent tones have no rest between them).
bool differs(double length, double reference) {
    // With a reference of 20 samples, lengths from 15 to 25 still count as the same pitch.
    return std::abs(length - reference) > 0.25 * reference;
}

}  // namespace

std::optional<Capture> read_capture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    Capture capture;
    bool format_ok = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            // Plain PCM, one channel, 16 bits a sample. The format chunk has to come before the
            // data, because the walk stops there.
            format_ok = le16(bytes, body) == 1 && le16(bytes, body + 2) == 1 &&
                        le16(bytes, body + 14) == 16;
            capture.rate = le32(bytes, body + 4);
        } else if (id == "data") {
            // A data size of 0 means the header was never finished.
            const std::size_t available = bytes.size() - body;
            capture.header_complete = size == available;
            const std::size_t count =
                (size == 0 ? available : std::min<std::size_t>(size, available)) / 2;
            capture.samples.resize(count);
            std::memcpy(capture.samples.data(), bytes.data() + body, count * 2);
            break;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves the walk on by 6.
        at = body + size + (size & 1);
    }
    if (!format_ok || capture.rate <= 0) return std::nullopt;
    return capture;
}

std::vector<CapturedPart> cut_into_parts(const Capture& capture) {
    const auto& s = capture.samples;
    std::vector<Run> runs;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        while (j < s.size() && s[j] == s[i]) ++j;
        runs.push_back({static_cast<std::int64_t>(i), static_cast<std::int64_t>(j - i), s[i] == 0});
        i = j;
    }
    // Leading and trailing silence are not part of the sound.
    std::size_t first = 0, last = runs.size();
    while (first < last && runs[first].zero) ++first;
    while (last > first && runs[last - 1].zero) --last;

    std::vector<CapturedPart> parts;
    std::vector<std::int64_t> halves;  // of the tone being built
    // Completes the tone in parts.back(), so it must run before anything else is pushed.
    // Half-periods of 10, 50, 50 and 20 samples at 44100 Hz average 50 over the inner two, which
    // gives 441 Hz.
    const auto close_tone = [&](std::int64_t end) {
        if (halves.empty()) return;
        CapturedPart& tone = parts.back();
        tone.length = end - tone.start;
        // Inner half-periods only: the outer ones may be cut by a boundary.
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t k = 1; k + 1 < halves.size(); ++k, ++n)
            sum += static_cast<double>(halves[k]);
        // One or two half-periods have no inner ones, so all of them are averaged.
        if (n == 0) {
            for (const auto h : halves) sum += static_cast<double>(h);
            n = halves.size();
        }
        tone.frequency = static_cast<double>(capture.rate) / (2.0 * sum / static_cast<double>(n));
        halves.clear();
    };
    // The usual half-period so far, without the first once there is a second to go by. It needs at
    // least one entry in `halves`, or it would divide by zero.
    const auto reference = [&] {
        double sum = 0;
        const std::size_t from = halves.size() > 1 ? 1 : 0;
        for (std::size_t k = from; k < halves.size(); ++k) sum += static_cast<double>(halves[k]);
        return sum / static_cast<double>(halves.size() - from);
    };
    for (std::size_t r = first; r < last; ++r) {
        const Run& run = runs[r];
        if (run.zero) {
            close_tone(run.start);
            parts.push_back({false, run.start, run.length, 0.0});
            continue;
        }
        // Split where this half-period and the next one both leave the pitch;
        // the last one before a rest may be cut short and splits nothing.
        if (!halves.empty() && r + 1 < last && !runs[r + 1].zero) {
            const double usual = reference();
            if (differs(static_cast<double>(run.length), usual) &&
                differs(static_cast<double>(runs[r + 1].length), usual))
                close_tone(run.start);
        }
        // Empty here means the start, a rest before, or a split just made. Length and frequency
        // stay zero until close_tone fills them in.
        if (halves.empty()) parts.push_back({true, run.start, 0, 0.0});
        halves.push_back(run.length);
    }
    close_tone(last > first ? runs[last - 1].start + runs[last - 1].length : 0);
    return parts;
}

}  // namespace tamborix
