// The device opened on a thread of its own, once asked or played to: the
// caller goes on at once, and what it played meanwhile reaches the device in
// order once it is open.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "recording_output.h"
#include "sound/output_opened_aside.h"

namespace tamborix {
namespace {

using std::chrono::milliseconds;

constexpr auto bounded_wait = std::chrono::seconds(10);

// A device whose timeline stays with the test after the device is gone.
class SharedRecording final : public AudioOutput {
  public:
    explicit SharedRecording(std::shared_ptr<RecordingOutput> recording)
        : m_recording(std::move(recording)) {}
    void play(const ToneSegment& segment) override { m_recording->play(segment); }
    void cut(ClockTime at) override { m_recording->cut(at); }

  private:
    std::shared_ptr<RecordingOutput> m_recording;
};

ToneSegment segment(int from_ms, int to_ms, std::uint16_t divisor) {
    return {milliseconds(from_ms), milliseconds(to_ms), divisor};
}

TEST(OutputOpenedAside, OpensOffTheCallersThreadAndHandsOnWhatCameBefore) {
    const auto recording = std::make_shared<RecordingOutput>();
    std::promise<void> allow;
    const std::shared_future<void> allowed = allow.get_future().share();
    std::thread::id opened_on;
    bool held_up = false;  // the opening was still waiting when the time ran out
    auto output = open_output_aside([&]() -> std::unique_ptr<AudioOutput> {
        opened_on = std::this_thread::get_id();
        held_up = allowed.wait_for(bounded_wait) != std::future_status::ready;
        return std::make_unique<SharedRecording>(recording);
    });
    // The device is still opening; had the caller waited for it, the
    // opening would never have been allowed and would have run out of time.
    output->play(segment(0, 10, 100));
    output->play(segment(10, 30, 200));
    output->cut(milliseconds(20));
    output->play(segment(40, 50, 300));
    allow.set_value();
    // Racing the backlog's hand-over, this still lands after it.
    output->play(segment(60, 70, 400));
    output.reset();  // waits for the opening, which has come back by now

    EXPECT_FALSE(held_up) << "opening the output waited for the device";
    EXPECT_NE(opened_on, std::this_thread::get_id());
    const std::vector<ToneSegment> want = {segment(0, 10, 100), segment(10, 20, 200),
                                           segment(40, 50, 300), segment(60, 70, 400)};
    EXPECT_EQ(recording->segments(), want);
}

TEST(OutputOpenedAside, OpensWhenAskedOrAtTheFirstPlayAndNotBefore) {
    const struct {
        const char* label;
        void (*use)(AudioOutput&);
        bool opens;
    } cases[] = {
        {"only cut", [](AudioOutput& output) { output.cut(milliseconds(5)); }, false},
        {"asked to open", [](AudioOutput& output) { output.start_opening(); }, true},
        {"played",
         [](AudioOutput& output) {
             output.cut(milliseconds(5));
             output.play(segment(10, 20, 100));
         },
         true},
    };
    for (const auto& c : cases) {
        const auto recording = std::make_shared<RecordingOutput>();
        bool opened = false;
        std::thread::id opened_on;
        auto output = open_output_aside([&]() -> std::unique_ptr<AudioOutput> {
            opened = true;
            opened_on = std::this_thread::get_id();
            return std::make_unique<SharedRecording>(recording);
        });
        c.use(*output);
        output.reset();  // waits for an opening that started and comes back
        EXPECT_EQ(opened, c.opens) << c.label;
        if (opened) {
            EXPECT_NE(opened_on, std::this_thread::get_id()) << c.label;
        }
    }
}

TEST(OutputOpenedAside, TheEndDoesNotWaitForAnOpeningThatDoesNotComeBack) {
    // Shared with the opening, which outlives the output: a device that
    // takes its time to answer, and what became of the device it opened.
    struct Held {
        std::promise<void> allow;
        std::shared_future<void> allowed = allow.get_future().share();
        std::shared_ptr<RecordingOutput> recording = std::make_shared<RecordingOutput>();
        std::promise<void> closed;
    };
    const auto held = std::make_shared<Held>();
    // The device's end tells the test it went.
    class Announcing final : public AudioOutput {
      public:
        explicit Announcing(std::shared_ptr<Held> held) : m_held(std::move(held)) {}
        ~Announcing() override { m_held->closed.set_value(); }
        void play(const ToneSegment& segment) override { m_held->recording->play(segment); }
        void cut(ClockTime at) override { m_held->recording->cut(at); }

      private:
        std::shared_ptr<Held> m_held;
    };
    auto output = open_output_aside([held]() -> std::unique_ptr<AudioOutput> {
        held->allowed.wait_for(bounded_wait);
        return std::make_unique<Announcing>(held);
    });
    output->play(segment(0, 10, 100));
    const auto before = std::chrono::steady_clock::now();
    output.reset();
    const auto waited = std::chrono::steady_clock::now() - before;
    // Had the end waited for the opening, it would have taken the whole
    // bounded wait; released now, the opening closes what it opened.
    EXPECT_LT(waited, bounded_wait / 2);
    held->allow.set_value();
    ASSERT_EQ(held->closed.get_future().wait_for(bounded_wait), std::future_status::ready);
    EXPECT_TRUE(held->recording->segments().empty()) << "nothing sounds after the end";
}

TEST(OutputOpenedAside, WithoutADeviceEverythingIsDropped) {
    auto output = open_output_aside([] { return std::unique_ptr<AudioOutput>(); });
    output->play(segment(0, 10, 100));
    output->cut(milliseconds(5));
    output.reset();
}

}  // namespace
}  // namespace tamborix
