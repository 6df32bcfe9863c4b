#include "sound/output_opened_aside.h"

#include <signal.h>

#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace tamborix {

namespace {

class OutputOpenedAside final : public AudioOutput {
  public:
    explicit OutputOpenedAside(OpenAudioOutput open) : m_open(std::move(open)) {}

    // Waits for the opening; the device then plays out what it was given.
    ~OutputOpenedAside() override {
        if (m_opener.joinable()) m_opener.join();
    }

    void play(const ToneSegment& segment) override {
        start_opening();
        hand_on(segment);
    }
    void cut(ClockTime at) override { hand_on(Cut{at}); }

    void start_opening() override {
        if (m_opener.joinable()) return;
        // The program's thread must get the termination signals, not this one.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        m_opener = std::thread([this, open = std::move(m_open)] { take(open()); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

  private:
    struct Cut {
        ClockTime at;
    };
    using Operation = std::variant<ToneSegment, Cut>;

    static void apply(AudioOutput& device, const Operation& operation) {
        if (const auto* segment = std::get_if<ToneSegment>(&operation))
            device.play(*segment);
        else
            device.cut(std::get<Cut>(operation).at);
    }

    void hand_on(const Operation& operation) {
        std::lock_guard lock(m_mutex);
        if (!m_opened)
            m_waiting.push_back(operation);
        else if (m_device)
            apply(*m_device, operation);
    }

    // Under the lock, so that nothing played meanwhile overtakes the backlog.
    void take(std::unique_ptr<AudioOutput> device) {
        std::lock_guard lock(m_mutex);
        m_device = std::move(device);
        if (m_device)
            for (const Operation& operation : m_waiting) apply(*m_device, operation);
        m_waiting.clear();
        m_opened = true;
    }

    OpenAudioOutput m_open;  // until the opening starts
    std::mutex m_mutex;
    bool m_opened = false;                  // under m_mutex
    std::unique_ptr<AudioOutput> m_device;  // under m_mutex; null: none opened
    std::vector<Operation> m_waiting;       // under m_mutex, until opened
    std::thread m_opener;
};

}  // namespace

std::unique_ptr<AudioOutput> open_output_aside(OpenAudioOutput open) {
    return std::make_unique<OutputOpenedAside>(std::move(open));
}

}  // namespace tamborix
