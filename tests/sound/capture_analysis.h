// Reads a 16-bit mono WAV capture and cuts it into tones and rests: zero
// samples are rest, and a tone's pitch shows in its half-period lengths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tamborix {

struct Capture {
    std::int64_t rate = 0;
    std::vector<std::int16_t> samples;
    bool header_complete = false;  // the data size matches the file
};

// Empty when the file is no 16-bit mono WAV.
std::optional<Capture> read_capture(const std::filesystem::path& file);

struct CapturedPart {
    bool tone;            // false: a rest of zero samples
    std::int64_t start;   // sample index
    std::int64_t length;  // samples
    double frequency;     // Hz, tones only
};

// The tones and rests between the first and the last non-zero sample.
std::vector<CapturedPart> cut_into_parts(const Capture& capture);

}  // namespace tamborix
