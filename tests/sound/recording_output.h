// An audio output that keeps the timeline it is given, with cuts applied, so
// tests can read back which pitch sounded over which units.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "sound/audio_output.h"
#include "sound/sound_grid.h"

namespace tamborix {

struct UnitSegment {
    std::int64_t start;
    std::int64_t end;
    std::uint16_t divisor;

    friend bool operator==(const UnitSegment&, const UnitSegment&) = default;
    friend std::ostream& operator<<(std::ostream& out, const UnitSegment& s) {
        return out << "{" << s.start << ".." << s.end << " @" << s.divisor << "}";
    }
};

class RecordingOutput final : public AudioOutput {
  public:
    void play(const ToneSegment& segment) override { m_segments.push_back(segment); }

    void cut(ClockTime at) override {
        while (!m_segments.empty() && m_segments.back().start >= at) m_segments.pop_back();
        if (!m_segments.empty() && m_segments.back().end > at) m_segments.back().end = at;
    }

    const std::vector<ToneSegment>& segments() const { return m_segments; }

    // The timeline in units of `grid`; a time off the grid shows as -1.
    std::vector<UnitSegment> units(const SoundGrid& grid) const {
        const auto unit = [&grid](ClockTime t) {
            const std::int64_t u = grid.unit_floor(t);
            return grid.time_of(u) == t ? u : -1;
        };
        std::vector<UnitSegment> out;
        for (const auto& s : m_segments) out.push_back({unit(s.start), unit(s.end), s.divisor});
        return out;
    }

  private:
    std::vector<ToneSegment> m_segments;
};

}  // namespace tamborix
