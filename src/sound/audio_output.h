// What the speaker tells the device that makes its sound audible: the
// timeline of pitches on the speaker's clock. An output renders it with a
// small fixed delay, so segments may arrive shortly before they begin.
#pragma once

#include <cstdint>

#include "runtime/clock.h"

namespace tamborix {

// The pitch 1193182 / divisor Hz sounds over [start, end); the silence
// divisor sounds as nothing. Between segments the output is silent.
struct ToneSegment {
    ClockTime start;
    ClockTime end;
    std::uint16_t divisor;

    friend bool operator==(const ToneSegment&, const ToneSegment&) = default;
};

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Segments come in time order and do not overlap.
    virtual void play(const ToneSegment& segment) = 0;
    // Silence from `at` on: the segment sounding then ends there and later
    // ones are dropped.
    virtual void cut(ClockTime at) = 0;
    // An output whose device takes a while to open starts opening it here
    // (at the latest on the first play); others have nothing to do.
    virtual void start_opening() {}
};

// An output that could not end its device in time (a sound server that
// stopped answering, an opening still waiting) leaves it to its own thread,
// which may still be inside the sound library when the program ends. The
// process must then end without tearing its libraries down under that
// thread (no static destructors, no exit handlers).
void note_audio_left_running();
bool audio_left_running();

}  // namespace tamborix
