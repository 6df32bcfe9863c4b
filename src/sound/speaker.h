// The single-voice speaker: a queue of up to 32 waiting tones played by a
// generator on a grid of sound units (2048/1193182 s) from the clock, the beep,
// and the tune language. Callers wait only where the speaker says: a full
// queue, the end of a foreground tune, the beep, and the drain.
#pragma once

#include <cstdint>
#include <source_location>
#include <vector>

#include "runtime/basic_string.h"
#include "runtime/clock.h"
#include "sound/queued_tone.h"
#include "sound/sound_grid.h"
#include "sound/tone_schedule.h"
#include "sound/tune_language.h"

namespace tamborix {

class AudioOutput;
class IdleWork;

class Speaker {
  public:
    using Where = std::source_location;

    // output may be null: the speaker then keeps the same time in silence.
    // Otherwise it must outlive the speaker. Its waits give idle (if any)
    // its turns.
    Speaker(Clock& clock, AudioOutput* output, IdleWork* idle = nullptr);
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void sound_tone(long frequency, double duration_ticks, Where where = Where::current());
    void sound_beep();
    void play_tune(const BasicString& text, Where where = Where::current());
    void reset_sound();
    void drain_sound();
    // The output may open its device now, beside whatever follows.
    void start_output();

  private:
    // The current unit, with the schedule brought up to it.
    std::int64_t settled_now();
    void wait_for_unit(std::int64_t unit);
    void silence();
    void start_held();
    void queue(const QueuedTone& tone);
    void emit(const std::vector<ScheduledTone>& started);

    Clock& m_clock;
    AudioOutput* m_output;
    IdleWork* m_idle;
    SoundGrid m_grid;
    ToneSchedule m_schedule;
    TuneSettings m_settings;
};

}  // namespace tamborix
