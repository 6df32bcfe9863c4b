// --mute: the same program with no sound, its count-up paced as before.
#include <chrono>
#include <string>

#include "app/app_test_support.h"
#include "sound/capture_analysis.h"

namespace tamborix::app_test {
namespace {

struct SoundCase {
    const char* label;
    std::vector<std::string> arguments;
    bool sounds;
};

void PrintTo(const SoundCase& param, std::ostream* out) {
    *out << param.label;
}

class Sound : public AppTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(Sound, TheCountUpKeepsItsPaceWithOrWithoutTheSound) {
    write_occasions("");
    const auto started = std::chrono::steady_clock::now();
    start(GetParam().arguments, capture_sound());
    ASSERT_TRUE(wait_for_count(11, 60)) << row(11);
    // The first 33 beeps queue at once; each count after them waits for a
    // beep of 2 ticks (110 ms) to start: 27 of them take about 3 seconds.
    // Unpaced, 60 counts would take a fifth of a second.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    EXPECT_EQ(row(8), padded(menu_text));
    EXPECT_TRUE(shows(11, 20, count_up_text));
    session().send("\x1b");
    ASSERT_EQ(session().wait_for_exit(30s), 0);

    const auto capture = read_capture(captured_sound_file());
    ASSERT_EQ(capture.has_value(), GetParam().sounds) << "the sound device was opened or not";
    if (!capture) return;
    // Beeps follow each other without a gap: count their length, 2 ticks
    // of 65536/1193182 s each.
    std::int64_t beep_samples = 0;
    for (const CapturedPart& part : cut_into_parts(*capture)) {
        if (part.tone && std::abs(part.frequency - 2500) < 50) beep_samples += part.length;
    }
    const double tick_samples = capture->rate * 65536.0 / 1193182;
    EXPECT_GE(static_cast<double>(beep_samples), 60 * 2 * tick_samples * 0.95);
}

INSTANTIATE_TEST_SUITE_P(Modes, Sound,
                         ::testing::Values(SoundCase{"Muted", {"--mute"}, false},
                                           SoundCase{"WithSound", {}, true}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace tamborix::app_test
