// The generator as a schedule instead of a running process: the chain of
// tones with their start units, back to back from the unit the generator
// started on. Whether a tone has been taken, which part sounds and when the
// chain ends all follow from the unit the clock has reached, so nothing has
// to step the generator unit by unit.
//
// "now" is given as the last unit boundary reached (floor); a chain started
// on an idle generator begins on the first boundary at or after now (ceil).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sound/queued_tone.h"

namespace tamborix {

struct ScheduledTone {
    QueuedTone tone;
    std::int64_t start = 0;  // unit on which the generator takes it

    std::int64_t sound_end() const { return start + tone.sounding; }
    std::int64_t end() const { return sound_end() + tone.silent; }
};

class ToneSchedule {
  public:
    // Forgets tones that have ended by unit `now`.
    void settle(std::int64_t now);

    bool running(std::int64_t now) const;
    // Entries not taken yet: those of the chain that start after now, and
    // those held back by a silencing.
    std::size_t waiting(std::int64_t now) const;
    bool has_held() const { return !m_held.empty(); }
    // The unit on which the oldest waiting tone of the chain is taken.
    std::optional<std::int64_t> next_take(std::int64_t now) const;
    // The unit on which the chain has played everything, if it runs.
    std::optional<std::int64_t> end(std::int64_t now) const;
    // The unit from which a foreground tune may return: no tone waits and the
    // part being played has at most `margin` units left. Empty: at once.
    std::optional<std::int64_t> foreground_return(std::int64_t now, std::int64_t margin) const;

    // Adds a tone behind the chain, or starts the chain on unit `start` when
    // idle, held tones first. Returns the tones that got a start unit.
    std::vector<ScheduledTone> append(const QueuedTone& tone, std::int64_t now, std::int64_t start);
    // Starts an idle generator on its held tones.
    std::vector<ScheduledTone> start_held(std::int64_t now, std::int64_t start);

    // Stops the generator at unit now: the tone that sounds is dropped, tones
    // not taken yet are held until the next tone is queued.
    void silence(std::int64_t now);
    void clear();

  private:
    std::vector<ScheduledTone> schedule_held(std::int64_t start);

    std::deque<ScheduledTone> m_chain;
    std::deque<QueuedTone> m_held;
};

}  // namespace tamborix
