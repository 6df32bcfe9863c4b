// An occasion on 29 February is announced every year: on 28 February of a
// year without a 29th it blinks with the tune, as 28 February's records do.
// The calendar is pinned; the sound is played into a file and read back.
#include <cmath>
#include <string>

#include "app/app_test_support.h"
#include "sound/capture_analysis.h"

namespace tamborix::app_test {
namespace {

struct LeapCase {
    const char* label;
    const char* day;
    bool announced;
};

void PrintTo(const LeapCase& param, std::ostream* out) {
    *out << param.label;
}

class LeapDay : public AppTest, public ::testing::WithParamInterface<LeapCase> {};

TEST_P(LeapDay, The29thBlinksWithTheTuneOnlyWhenItIsTodaysInThatYear) {
    const LeapCase& param = GetParam();
    write_occasions(record_line("LEAP DAY", "02/29", "BIRTHDAY") +
                    record_line("OTHER", "02/10", "NONE"));
    auto environment = pinned_date(param.day);
    const auto sound = capture_sound();
    environment.insert(environment.end(), sound.begin(), sound.end());
    start({}, environment);

    ASSERT_TRUE(wait_for(10, 1, menu_text, 30s)) << row(10);
    EXPECT_EQ(row(6), listing_row("LEAP DAY", "02/29", "BIRTHDAY"));
    EXPECT_EQ(row(7), listing_row("OTHER", "02/10", "NONE"));
    EXPECT_EQ(row(8), padded(end_of_data, 26));
    expect_colour(6, 4, 58 + 8, 15, param.announced);
    expect_colour(7, 4, 58 + 4, 15, false);
    session().send("\x1b");
    ASSERT_EQ(session().wait_for_exit(30s), 0);

    const auto capture = read_capture(captured_sound_file());
    ASSERT_TRUE(capture.has_value()) << "no sound was captured";
    bool record_tones = false;
    std::vector<double> notes;  // long tones of any other pitch
    for (const CapturedPart& part : cut_into_parts(*capture)) {
        if (!part.tone) continue;
        const auto near = [&](double hz) { return std::abs(part.frequency - hz) < hz * 0.02; };
        if (near(2000)) record_tones = true;
        // The record tones are 2000 and 1000 Hz, the count-up's beeps 2500 Hz;
        // parts of a few samples are the edges between tones.
        if (near(1000) || near(2000) || near(2500) || part.length < 4000) continue;
        notes.push_back(part.frequency);
    }
    // "b-8 b-8 a f g f2": B flat twice, A, F, G, F, in equal temperament
    // semitones from the A.
    const std::vector<int> semitones = {1, 1, 0, -4, -2, -4};
    bool tune = notes.size() == semitones.size();
    for (std::size_t i = 0; tune && i < notes.size(); ++i) {
        const double wanted = notes[2] * std::pow(2.0, semitones[i] / 12.0);
        tune = std::abs(notes[i] - wanted) < wanted * 0.01;
    }
    EXPECT_TRUE(record_tones) << "the capture holds the record tones";
    EXPECT_EQ(tune, param.announced) << notes.size() << " other tones";
}

INSTANTIATE_TEST_SUITE_P(Days, LeapDay,
                         ::testing::Values(LeapCase{"CommonYear28th", "2027-02-28", true},
                                           LeapCase{"LeapYear28th", "2028-02-28", false},
                                           LeapCase{"LeapYear29th", "2028-02-29", true},
                                           LeapCase{"CenturyWithout29th", "2100-02-28", true},
                                           LeapCase{"CommonYear27th", "2027-02-27", false}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace tamborix::app_test
