// The tune language: notes, rests and settings as text, read left to right.
// Each note becomes a queued tone as soon as it is read, so a bad command
// later in the text leaves the notes before it queued.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string_view>

#include "sound/queued_tone.h"

namespace tamborix {

enum class Articulation { Normal, Legato, Staccato };
enum class TuneMode { Foreground, Background };

// Lasts from one tune text to the next until the speaker is reset.
struct TuneSettings {
    int tempo = 120;                  // quarter notes per minute, 32 to 255
    std::uint32_t whole_note = 1165;  // sound units, 139825 / tempo
    int default_length = 4;           // 1 whole, 2 half, ... 64
    int octave = 4;                   // 0 to 6
    Articulation articulation = Articulation::Normal;
    TuneMode mode = TuneMode::Foreground;

    friend bool operator==(const TuneSettings&, const TuneSettings&) = default;
};

// Octave-0 divisor of a semitone 0 (C) to 11 (B).
std::uint16_t octave0_divisor(int semitone);

// Reads `text`, updating `settings` and handing every note to `queue`.
// A bad command raises error 5 at `where`.
void read_tune(std::string_view text, TuneSettings& settings,
               const std::function<void(const QueuedTone&)>& queue, std::source_location where);

}  // namespace tamborix
