// Any bytes as a tune text, played in background mode on a virtual clock.
// A bad text may fail with a run-time error; nothing may crash or hang, and
// the timeline handed to the output must stay in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/basic_string.h"
#include "runtime/clock.h"
#include "runtime/run_time_error.h"
#include "sound/audio_output.h"
#include "sound/speaker.h"

namespace {

class CheckingOutput final : public tamborix::AudioOutput {
  public:
    void play(const tamborix::ToneSegment& s) override {
        if (s.end <= s.start || s.start < m_last_end) std::abort();
        m_last_end = s.end;
    }
    void cut(tamborix::ClockTime at) override {
        if (at < m_last_end) m_last_end = at;
    }

  private:
    tamborix::ClockTime m_last_end{0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamborix;
    if (size > max_string_length) size = max_string_length;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VirtualClock clock;
    CheckingOutput output;
    Speaker speaker(clock, &output);
    try {
        speaker.play_tune("mb");
        speaker.play_tune(BasicString(text));
        speaker.drain_sound();
    } catch (const RunTimeError& e) {
        if (e.number() != error::illegal_argument) std::abort();
    }
    return 0;
}
