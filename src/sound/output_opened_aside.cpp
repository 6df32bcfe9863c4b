#include "sound/output_opened_aside.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "runtime/signal_mask.h"

namespace tamborix {

namespace {

// How long the end waits for an opening still under way. A device that
// answers opens within milliseconds; one that does not may hold the opening
// for half a minute, and the program then ends without it.
constexpr auto opening_grace = std::chrono::milliseconds(200);

struct Cut {
    ClockTime at;
};
using Operation = std::variant<ToneSegment, Cut>;

void apply(AudioOutput& device, const Operation& operation) {
    if (const auto* segment = std::get_if<ToneSegment>(&operation))
        device.play(*segment);
    else
        device.cut(std::get<Cut>(operation).at);
}

// Shared by the output and its opening thread, which may outlive it.
struct Opening {
    std::mutex mutex;
    std::condition_variable opened_signal;
    bool opened = false;                  // under mutex, as the rest
    bool abandoned = false;               // the output has ended without the device
    std::unique_ptr<AudioOutput> device;  // null: none opened
    std::vector<Operation> waiting;       // until opened

    void hand_on(const Operation& operation) {
        std::lock_guard lock(mutex);
        if (!opened)
            waiting.push_back(operation);
        else if (device)
            apply(*device, operation);
    }

    // Under the lock, so that nothing played meanwhile overtakes the backlog.
    void take(std::unique_ptr<AudioOutput> opened_device) {
        std::unique_lock lock(mutex);
        if (abandoned) {
            // Nothing is to sound any more: the device ends at once.
            lock.unlock();
            opened_device.reset();
            return;
        }
        device = std::move(opened_device);
        if (device)
            for (const Operation& operation : waiting) apply(*device, operation);
        waiting.clear();
        opened = true;
        opened_signal.notify_all();
    }
};

class OutputOpenedAside final : public AudioOutput {
  public:
    explicit OutputOpenedAside(OpenAudioOutput open)
        : m_open(std::move(open)), m_opening(std::make_shared<Opening>()) {}

    // An opening that has come back (or does within the grace) ends with the
    // device, which plays out what it was given; one that has not is left
    // behind, and whatever it opens later is closed at once.
    ~OutputOpenedAside() override {
        if (!m_opener.joinable()) return;
        std::unique_ptr<AudioOutput> device;
        {
            std::unique_lock lock(m_opening->mutex);
            if (!m_opening->opened_signal.wait_for(lock, opening_grace,
                                                   [this] { return m_opening->opened; })) {
                m_opening->abandoned = true;
                lock.unlock();
                m_opener.detach();
                note_audio_left_running();
                return;
            }
            device = std::move(m_opening->device);
        }
        m_opener.join();
        device.reset();
    }

    void play(const ToneSegment& segment) override {
        start_opening();
        m_opening->hand_on(segment);
    }
    void cut(ClockTime at) override { m_opening->hand_on(Cut{at}); }

    void start_opening() override {
        if (m_opener.joinable()) return;
        m_opener = thread_without_signals(
            [opening = m_opening, open = std::move(m_open)] { opening->take(open()); });
    }

  private:
    OpenAudioOutput m_open;  // until the opening starts
    std::shared_ptr<Opening> m_opening;
    std::thread m_opener;
};

}  // namespace

std::unique_ptr<AudioOutput> open_output_aside(OpenAudioOutput open) {
    return std::make_unique<OutputOpenedAside>(std::move(open));
}

}  // namespace tamborix
