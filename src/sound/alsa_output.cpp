// Plays the timeline on an ALSA PCM from a thread of its own. The thread
// paces itself by the monotonic clock and never by the device: some devices
// take samples as fast as they come. Samples render the timeline a fixed
// latency late, so a segment that begins on the next unit boundary is known
// before its samples are due.
//
// Tones already known are written well ahead, so that a program or a sound
// server that runs late does not starve the device; silence is written only
// a little ahead, so that a tone queued to the idle speaker is still heard
// after the latency alone. A cut that falls within what was written drops
// the device's queue at once, so the sound stops then, and writing goes on
// from the present.
//
// Only that thread calls the device, and the program's thread never waits on
// it without a deadline: a device or server that stops answering is left to
// itself at the end.
#include "sound/alsa_output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/signal_mask.h"
#include "sound/alsa_library.h"
#include "sound/square_wave.h"
#include "sound/time_scale.h"

namespace tamborix {

namespace {

constexpr unsigned wanted_rate = 44100;
constexpr std::int16_t amplitude = 6000;
constexpr unsigned buffer_us = 500'000;
// The timeline is rendered `latency` late. Silence is queued up to
// `silence_lead` ahead of real time, which leaves `latency - silence_lead`
// for a new segment to arrive before its samples are due; known tones up to
// `tone_lead` ahead. The writer wakes every `chunk`, and at once on a cut.
constexpr ClockTime latency = std::chrono::milliseconds(45);
constexpr ClockTime silence_lead = std::chrono::milliseconds(30);
constexpr ClockTime tone_lead = std::chrono::milliseconds(150);
constexpr ClockTime chunk = std::chrono::milliseconds(20);
// A device queue this much longer than what was written ahead means the
// device runs slow or stalled; samples are then dropped to hold the delay.
constexpr ClockTime excess_delay = std::chrono::milliseconds(80);
// How long the end waits for the device beyond the sound still to come.
constexpr ClockTime end_margin = std::chrono::milliseconds(250);

void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

std::chrono::steady_clock::time_point steady(ClockTime t) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(t));
}

// What the program's thread and the writing thread share. It belongs to the
// writing thread as long as that runs, which may be past the output's end.
class Writer {
  public:
    Writer(const AlsaLibrary& alsa, snd_pcm_t* pcm, unsigned rate)
        : m_alsa(alsa),
          m_pcm(pcm),
          m_rate(rate),
          m_origin(m_clock.now()),
          m_wave(m_origin - latency, rate, amplitude) {}

    void play(const ToneSegment& segment) {
        std::lock_guard lock(m_mutex);
        if (!m_broken) m_wave.play(segment);
    }

    void cut(ClockTime at) {
        {
            std::lock_guard lock(m_mutex);
            m_wave.cut(at);
            if (m_wave.sample_time(m_wave.rendered()) <= at) return;
            m_drop = true;
        }
        m_wake.notify_all();
    }

    // Asks the thread to play out what is known, let the device finish and
    // close it; true when that was done within the remaining sound and the
    // margin.
    bool finish() {
        std::unique_lock lock(m_mutex);
        m_finishing = true;
        const ClockTime sound_end = std::max(m_clock.now(), m_wave.known_end() + latency);
        m_wake.notify_all();
        return m_finished_signal.wait_until(lock, steady(sound_end + end_margin),
                                            [this] { return m_finished; });
    }

    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_broken) {
            // First, so that a cut just before the end still silences what
            // was written past it.
            if (m_drop) {
                m_drop = false;
                lock.unlock();
                drop();
                lock.lock();
                m_wave.rewind_to(samples_before(m_clock.now()));
                continue;
            }
            if (m_finishing) break;
            const std::int64_t target = write_target(m_clock.now());
            lock.unlock();
            write_until(target);
            lock.lock();
            m_wake.wait_until(lock, steady(m_clock.now() + chunk),
                              [this] { return m_finishing || m_broken || m_drop; });
        }
        const ClockTime sound_end = std::max(m_clock.now(), m_wave.known_end()) + latency;
        lock.unlock();
        if (!m_broken) {
            // A capture file is complete only after drain and close.
            m_alsa.snd_pcm_nonblock(m_pcm, 0);
            write_until(samples_before(sound_end));
            if (!m_broken) m_alsa.snd_pcm_drain(m_pcm);
        }
        m_alsa.snd_pcm_close(m_pcm);
        lock.lock();
        m_finished = true;
        m_finished_signal.notify_all();
    }

  private:
    std::int64_t frames(ClockTime span) const { return periods_in(span, m_rate); }

    // Samples whose playing time lies before `t`.
    std::int64_t samples_before(ClockTime t) const { return frames(t - m_origin); }

    // Under the lock: how far to write at `now`.
    std::int64_t write_target(ClockTime now) const {
        const std::int64_t tones =
            std::min(samples_before(m_wave.known_end() + latency), samples_before(now + tone_lead));
        return std::max(samples_before(now + silence_lead), tones);
    }

    void drop() {
        m_alsa.snd_pcm_drop(m_pcm);
        m_alsa.snd_pcm_prepare(m_pcm);
        m_skip = 0;
    }

    void write_until(std::int64_t target) {
        std::array<std::int16_t, 2048> buffer{};
        while (!m_broken) {
            std::int64_t count = 0;
            std::int64_t ahead = 0;  // samples written beyond now, these included
            {
                std::lock_guard lock(m_mutex);
                count = std::min<std::int64_t>(target - m_wave.rendered(), buffer.size());
                if (count <= 0) return;
                m_wave.render(std::span(buffer.data(), static_cast<std::size_t>(count)));
                ahead = m_wave.rendered() - samples_before(m_clock.now());
            }
            if (m_skip > 0) {
                m_skip -= std::min(m_skip, count);
                continue;
            }
            write(buffer.data(), static_cast<snd_pcm_uframes_t>(count), ahead);
        }
    }

    void write(const std::int16_t* samples, snd_pcm_uframes_t count, std::int64_t ahead) {
        // A full device queue (EAGAIN) drops the samples and keeps the time.
        snd_pcm_sframes_t result = m_alsa.snd_pcm_writei(m_pcm, samples, count);
        if (result < 0 && result != -EAGAIN) {
            // One recovery (an underrun, a suspend); a second failure or a
            // device that is gone leaves the output silent for good.
            if (m_alsa.snd_pcm_recover(m_pcm, static_cast<int>(result), 1) == 0)
                result = m_alsa.snd_pcm_writei(m_pcm, samples, count);
            if (result < 0 && result != -EAGAIN) {
                std::lock_guard lock(m_mutex);
                m_broken = true;
                return;
            }
        }
        snd_pcm_sframes_t delay = 0;
        if (m_alsa.snd_pcm_delay(m_pcm, &delay) == 0 && delay > ahead + frames(excess_delay))
            m_skip = delay - ahead;
    }

    const AlsaLibrary m_alsa;
    snd_pcm_t* m_pcm;
    unsigned m_rate;
    MonotonicClock m_clock;
    ClockTime m_origin;  // the playing time of the first sample

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished_signal;
    bool m_finishing = false;  // under m_mutex, as the three below
    bool m_finished = false;
    bool m_drop = false;
    bool m_broken = false;
    SquareWave m_wave;        // under m_mutex
    std::int64_t m_skip = 0;  // samples to drop, writer only
};

class AlsaOutput final : public AudioOutput {
  public:
    AlsaOutput(const AlsaLibrary& alsa, snd_pcm_t* pcm, unsigned rate)
        : m_writer(std::make_shared<Writer>(alsa, pcm, rate)) {
        m_thread = thread_without_signals([writer = m_writer] { writer->run(); });
    }

    // What was played sounds out; a device that does not finish by the end
    // of that sound and a margin is left, still open, to its thread.
    ~AlsaOutput() override {
        if (m_writer->finish())
            m_thread.join();
        else {
            m_thread.detach();
            note_audio_left_running();
        }
    }

    void play(const ToneSegment& segment) override { m_writer->play(segment); }
    void cut(ClockTime at) override { m_writer->cut(at); }

  private:
    std::shared_ptr<Writer> m_writer;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<AudioOutput> open_alsa_output_from(const char* library) {
    const std::optional<AlsaLibrary> loaded = load_alsa_library(library);
    if (!loaded) return nullptr;
    const AlsaLibrary& alsa = *loaded;

    // Before any other ALSA call: a machine without sound must stay silent.
    alsa.snd_lib_error_set_handler(quiet_alsa_error);
    snd_pcm_t* pcm = nullptr;
    if (alsa.snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (alsa.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                wanted_rate, 1, buffer_us) < 0) {
        alsa.snd_pcm_close(pcm);
        return nullptr;
    }
    unsigned rate = wanted_rate;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_sw_params_t* sw = nullptr;
    if (alsa.snd_pcm_hw_params_malloc(&hw) == 0) {
        if (alsa.snd_pcm_hw_params_current(pcm, hw) == 0) {
            int dir = 0;
            if (alsa.snd_pcm_hw_params_get_rate(hw, &rate, &dir) < 0 || rate == 0)
                rate = wanted_rate;
        }
        alsa.snd_pcm_hw_params_free(hw);
    }
    // Start on the first write: the writer keeps only a few ms queued.
    if (alsa.snd_pcm_sw_params_malloc(&sw) == 0) {
        if (alsa.snd_pcm_sw_params_current(pcm, sw) == 0 &&
            alsa.snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) == 0)
            alsa.snd_pcm_sw_params(pcm, sw);
        alsa.snd_pcm_sw_params_free(sw);
    }
    return std::make_unique<AlsaOutput>(alsa, pcm, rate);
}

std::unique_ptr<AudioOutput> open_alsa_output() {
    return open_alsa_output_from(alsa_library_name);
}

}  // namespace tamborix
