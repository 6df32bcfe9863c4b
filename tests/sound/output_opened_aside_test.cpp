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
    output.reset();  // waits for the opening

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
        output.reset();  // waits for an opening that started
        EXPECT_EQ(opened, c.opens) << c.label;
        if (opened) {
            EXPECT_NE(opened_on, std::this_thread::get_id()) << c.label;
        }
    }
}

TEST(OutputOpenedAside, WithoutADeviceEverythingIsDropped) {
    auto output = open_output_aside([] { return std::unique_ptr<AudioOutput>(); });
    output->play(segment(0, 10, 100));
    output->cut(milliseconds(5));
    output.reset();
}

}  // namespace
}  // namespace tamborix
