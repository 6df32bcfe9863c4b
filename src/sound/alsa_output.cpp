// Plays the timeline on an ALSA PCM from a thread of its own. The thread
// paces itself by the monotonic clock, writing a little ahead of real time,
// and never by the device: some devices take samples as fast as they come.
// Samples render the timeline a fixed latency late, so a segment that begins
// on the next unit boundary is known before its samples are due.
#include "sound/alsa_output.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sound/alsa_library.h"
#include "sound/square_wave.h"
#include "sound/time_scale.h"

namespace tamborix {

namespace {

constexpr unsigned wanted_rate = 44100;
constexpr std::int16_t amplitude = 6000;
constexpr unsigned buffer_us = 100'000;
// The writer wakes every `chunk` and keeps the device queued up to `lead`
// ahead of real time; the timeline is rendered `latency` late, which leaves
// `latency - lead` for a segment to arrive before its samples are due.
constexpr ClockTime latency = std::chrono::milliseconds(45);
constexpr ClockTime lead = std::chrono::milliseconds(30);
constexpr ClockTime chunk = std::chrono::milliseconds(20);
// A device queue longer than this means the device runs slow or stalled;
// samples are then dropped to hold the delay steady.
constexpr ClockTime longest_delay = std::chrono::milliseconds(80);

void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

std::chrono::steady_clock::time_point steady(ClockTime t) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(t));
}

class AlsaOutput final : public AudioOutput {
  public:
    AlsaOutput(const AlsaLibrary& alsa, snd_pcm_t* pcm, unsigned rate)
        : m_alsa(alsa),
          m_pcm(pcm),
          m_rate(rate),
          m_origin(m_clock.now()),
          m_wave(m_origin - latency, rate, amplitude) {
        // The program's thread must get the termination signals, not this one.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        m_thread = std::thread([this] { run(); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    ~AlsaOutput() override {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        if (!m_broken) {
            // Play out the timeline up to now, then let the device finish:
            // a capture file is complete only after drain and close.
            m_alsa.snd_pcm_nonblock(m_pcm, 0);
            write_until(samples_before(m_clock.now() + latency));
            if (!m_broken) m_alsa.snd_pcm_drain(m_pcm);
        }
        m_alsa.snd_pcm_close(m_pcm);
    }

    void play(const ToneSegment& segment) override {
        std::lock_guard lock(m_mutex);
        if (!m_broken) m_wave.play(segment);
    }

    void cut(ClockTime at) override {
        std::lock_guard lock(m_mutex);
        m_wave.cut(at);
    }

  private:
    std::int64_t frames(ClockTime span) const { return periods_in(span, m_rate); }

    // Samples whose playing time lies before `t`.
    std::int64_t samples_before(ClockTime t) const { return frames(t - m_origin); }

    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stop && !m_broken) {
            lock.unlock();
            write_until(samples_before(m_clock.now() + lead));
            lock.lock();
            const ClockTime next = m_wave.sample_time(m_wave.rendered()) + latency - lead + chunk;
            m_wake.wait_until(lock, steady(next), [this] { return m_stop || m_broken; });
        }
    }

    void write_until(std::int64_t target) {
        std::array<std::int16_t, 2048> buffer{};
        while (!m_broken) {
            std::int64_t count = 0;
            {
                std::lock_guard lock(m_mutex);
                count = std::min<std::int64_t>(target - m_wave.rendered(), buffer.size());
                if (count <= 0) return;
                m_wave.render(std::span(buffer.data(), static_cast<std::size_t>(count)));
            }
            if (m_skip > 0) {
                m_skip -= std::min(m_skip, count);
                continue;
            }
            write(buffer.data(), static_cast<snd_pcm_uframes_t>(count));
        }
    }

    void write(const std::int16_t* samples, snd_pcm_uframes_t count) {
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
        if (m_alsa.snd_pcm_delay(m_pcm, &delay) == 0 && delay > frames(longest_delay))
            m_skip = delay - frames(lead);
    }

    const AlsaLibrary m_alsa;
    snd_pcm_t* m_pcm;
    unsigned m_rate;
    MonotonicClock m_clock;
    ClockTime m_origin;  // the playing time of the first sample

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_broken = false;
    SquareWave m_wave;        // under m_mutex
    std::int64_t m_skip = 0;  // samples to drop, writer only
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
