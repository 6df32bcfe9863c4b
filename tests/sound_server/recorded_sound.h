// The recorded sound cut into tones and rests by its own reading of the
// samples: the server resamples the program's square waves, so a tone shows
// as a run of large samples with ringing at its edges, and a rest as samples
// near zero. A tone's pitch comes from its rising zero crossings, and
// tones of different pitches back to back part where the pitch changes.
#pragma once

#include <cstdint>
#include <vector>

namespace tamborix::sound_server {

struct HeardPart {
    bool tone;         // false: a rest
    double start;      // s from the first sample of the recording
    double length;     // s
    double frequency;  // Hz, tones only
};

// The tones, and the rests between them, from the first tone to the last.
// A quiet stretch shorter than half a millisecond belongs to the tone
// around it.
std::vector<HeardPart> parts_heard(const std::vector<std::int16_t>& samples, int rate);

}  // namespace tamborix::sound_server
