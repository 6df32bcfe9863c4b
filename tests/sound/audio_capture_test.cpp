// The real audio library playing into a capture file: ALSA's file plugin
// over its null device, from a configuration this test writes. The samples
// are read back and cut into tones and rests.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "capture_analysis.h"
#include "sound/alsa_output.h"
#include "sound/queued_tone.h"
#include "sound/speaker.h"
#include "support/temporary_directory.h"

namespace tamborix {
namespace {

namespace fs = std::filesystem;

fs::path g_dir;
std::optional<test_support::TemporaryDirectory> g_made;

// ALSA reads its configuration once, at the first call: set it up before any.
class CaptureDevice : public ::testing::Environment {
  public:
    void SetUp() override {
        g_made.emplace();
        g_dir = g_made->path();
        std::ofstream(g_dir / "capture.conf")
            << "pcm.!default {\n"
               "    type file\n"
               "    slave.pcm { type null }\n"
               "    file { @func getenv vars [ TAMBORIX_CAPTURE ] default \"none.wav\" }\n"
               "    format \"wav\"\n"
               "}\n";
        setenv("ALSA_CONFIG_PATH", (g_dir / "capture.conf").c_str(), 1);
    }
    void TearDown() override { g_made.reset(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CaptureDevice);

fs::path capture_file(const char* name) {
    const fs::path file = g_dir / name;
    setenv("TAMBORIX_CAPTURE", file.c_str(), 1);
    return file;
}

constexpr double samples_per_unit = 2048.0 * 44100 / 1193182;  // 75.7

struct Expected {
    std::uint16_t divisor;  // the silence divisor for a rest
    std::int64_t units;
};

// Compares the parts with the expected ones, positions counted in units from
// the first tone; each start and length within one unit.
void expect_parts(const std::vector<CapturedPart>& parts, const std::vector<Expected>& expected) {
    ASSERT_EQ(parts.size(), expected.size());
    const std::int64_t origin = parts.front().start;
    std::int64_t unit = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(::testing::Message()
                     << "part " << i << " (divisor " << expected[i].divisor << ")");
        const bool tone = expected[i].divisor != silence_divisor;
        EXPECT_EQ(parts[i].tone, tone);
        EXPECT_NEAR(static_cast<double>(parts[i].start - origin), unit * samples_per_unit,
                    samples_per_unit);
        EXPECT_NEAR(static_cast<double>(parts[i].length), expected[i].units * samples_per_unit,
                    samples_per_unit);
        if (tone) {
            const double hz = 1193182.0 / expected[i].divisor;
            EXPECT_NEAR(parts[i].frequency, hz, hz * 0.005);
        }
        unit += expected[i].units;
    }
    // The end of the last part: no drift over the whole run.
    const auto& last = parts.back();
    EXPECT_NEAR(static_cast<double>(last.start + last.length - origin), unit * samples_per_unit,
                samples_per_unit);
}

TEST(AudioCapture, StartScreenSoundsComeOutAsTonesAndRestsOnTheGrid) {
    const fs::path file = capture_file("start-screen.wav");
    {
        auto output = open_alsa_output();
        ASSERT_NE(output, nullptr);
        MonotonicClock clock;
        Speaker speaker(clock, output.get());
        // On the idle generator the settings text returns at once; the tune
        // is then queued while the record tones sound, so it follows them
        // without a gap however late this thread runs.
        speaker.play_tune("t120 l4 mfmn");
        speaker.sound_tone(2000, 1);
        speaker.sound_tone(1000, 1);
        speaker.play_tune("t90 b-8 b-8 a f g f2");
        // Returned with 107 units still to come: what follows chains on.
        speaker.sound_tone(2500, 2);
        speaker.sound_tone(32767, 1);
        speaker.sound_tone(2000, 1);
        speaker.sound_beep();
        speaker.drain_sound();
    }
    const auto capture = read_capture(file);
    ASSERT_TRUE(capture.has_value());
    EXPECT_TRUE(capture->header_complete);
    EXPECT_EQ(capture->rate, 44100);
    constexpr auto rest = silence_divisor;
    expect_parts(cut_into_parts(*capture), {
                                               {596, 32},
                                               {1193, 32},  // the record tones, no gap
                                               {638, 170},
                                               {rest, 24},
                                               {638, 170},
                                               {rest, 24},
                                               {677, 340},
                                               {rest, 48},
                                               {847, 340},
                                               {rest, 48},
                                               {753, 340},
                                               {rest, 48},
                                               {847, 679},
                                               {rest, 97},
                                               {477, 64},
                                               {rest, 32},
                                               {596, 32},
                                               {1492, 144},
                                           });
}

TEST(AudioCapture, IdleTimeIsSilenceOfItsTrueLength) {
    const fs::path file = capture_file("idle.wav");
    MonotonicClock clock;
    ClockTime opened{}, first{}, second{};
    {
        const ClockTime before_open = clock.now();
        auto output = open_alsa_output();
        opened = before_open + (clock.now() - before_open) / 2;
        ASSERT_NE(output, nullptr);
        Speaker speaker(clock, output.get());
        clock.sleep_until(clock.now() + std::chrono::milliseconds(40));
        first = clock.now();
        speaker.sound_tone(1000, 1);
        speaker.drain_sound();
        clock.sleep_until(clock.now() + std::chrono::milliseconds(250));
        second = clock.now();
        speaker.sound_tone(2000, 1);
        speaker.drain_sound();
    }
    const auto capture = read_capture(file);
    ASSERT_TRUE(capture.has_value());
    const auto parts = cut_into_parts(*capture);
    ASSERT_EQ(parts.size(), 3u);
    const auto samples = [](ClockTime t) {
        return std::chrono::duration<double>(t).count() * 44100;
    };
    // Each tone starts within a unit of being queued, so the distance between
    // them is the real time between the calls.
    EXPECT_NEAR(static_cast<double>(parts[2].start - parts[0].start), samples(second - first),
                samples_per_unit + 2);
    EXPECT_NEAR(static_cast<double>(parts[0].length), 32 * samples_per_unit, 2);
    // The sound follows the timeline at a small steady delay.
    const double delay = static_cast<double>(parts[0].start) - samples(first - opened);
    EXPECT_GE(delay, 0);
    EXPECT_LE(delay, samples(std::chrono::milliseconds(60)));
}

TEST(AudioCapture, FailingDeviceNeitherStopsNorSlowsTheProgramAndSaysNothing) {
    // The samples go to a command that stops reading after a few ms of sound.
    setenv("TAMBORIX_CAPTURE", "| head -c 3000 >/dev/null", 1);
    signal(SIGPIPE, SIG_IGN);  // as the program does
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* captured = std::fopen((g_dir / "stderr").c_str(), "w");
    ASSERT_NE(captured, nullptr);
    dup2(fileno(captured), 2);

    MonotonicClock clock;
    const ClockTime start = clock.now();
    ClockTime drained{};
    {
        auto output = open_alsa_output();
        Speaker speaker(clock, output.get());
        speaker.play_tune("mb t200 cdefgab>c");  // 8 quarters of 174 units: 2.39 s
        speaker.drain_sound();
        drained = clock.now();
    }
    const ClockTime closed = clock.now();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(captured);

    using std::chrono::milliseconds;
    EXPECT_GE(drained - start, milliseconds(2389));
    EXPECT_LT(drained - start, milliseconds(2389 + 1000));  // generous: the timing is the speaker's
    EXPECT_LT(closed - drained, milliseconds(1000));
    std::ifstream in(g_dir / "stderr");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

}  // namespace
}  // namespace tamborix
