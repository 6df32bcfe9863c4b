// The screens run inside the test on chosen dates: the calendar, the clock,
// the keys and the sound are the test's own, the occasion file is real.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/program.h"
#include "e2e/terminal_harness.h"
#include "runtime/program_end.h"
#include "screens/model_console.h"
#include "sound/recording_output.h"
#include "support/occasion_lines.h"
#include "support/program_texts.h"
#include "support/screen_rows.h"

namespace tamborix::screens_test {
namespace {

using test_support::listing_heading;
using test_support::listing_row;
using test_support::nth_row;
using test_support::padded;
using test_support::record_line;

// B flat of octave 4 (1870 Hz), the first note of the song for today's
// records; the listing's own tones are 2000 and 1000 Hz.
constexpr std::uint16_t song_divisor = 10220 >> 4;

struct Occasion {
    std::string name;
    std::string date;
    std::string occasion;
};

// A working directory of the test's own, for the occasion file.
class InDirectory {
  public:
    InDirectory() : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(m_directory.path());
    }
    ~InDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_old, ignored);
    }
    const e2e::TemporaryDirectory& directory() const { return m_directory; }

  private:
    e2e::TemporaryDirectory m_directory;
    std::filesystem::path m_old;
};

struct ScreensRun {
    std::unique_ptr<ModelConsole> console;
    RecordingOutput sound;
    std::string file_after;

    bool song_played() const {
        return std::any_of(sound.segments().begin(), sound.segments().end(),
                           [](const ToneSegment& s) { return s.divisor == song_divisor; });
    }
    std::string row(int r) const { return console->model().row_text(r); }
    bool blinks(int r, int column) const {
        return console->model().cell(r, column).attribute.blink;
    }
};

// The program from its start on the day, with the keys typed, until the keys
// end it (Escape in the main menu) or run out.
ScreensRun run_on(int year, int month, int day, const std::vector<Occasion>& occasions,
                  std::string_view keys) {
    InDirectory here;
    std::string file;
    for (const auto& o : occasions) file += record_line(o.name, o.date, o.occasion);
    test_support::write_file(test_support::occasion_file, file);

    ScreensRun run;
    run.console = std::make_unique<ModelConsole>(keys);
    VirtualClock clock;
    Speaker speaker(clock, &run.sound);
    FileTable files;
    const FixedCalendar calendar(std::chrono::year{year} / month / day);
    Program program(*run.console, speaker, files, clock, calendar, Pauses{{}, {}});
    try {
        program.run();
    } catch (const ProgramEnd&) {
    } catch (const KeysRanOut&) {
    }
    files.close_all_files_quietly();
    run.file_after = e2e::read_file(test_support::occasion_file);
    return run;
}

void expect_heading(const ScreensRun& run) {
    const auto heading = listing_heading();
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(run.row(r), nth_row(heading, r)) << "row " << r;
}

struct DateCase {
    const char* label;
    int year, month, day;
    std::vector<Occasion> occasions;
    // Names listed, in order, and which of them blink.
    std::vector<std::pair<std::string, bool>> listed;
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.label;
}

class StartScreenOn : public ::testing::TestWithParam<DateCase> {};

TEST_P(StartScreenOn, ListsTheMonthAndAnnouncesTheDay) {
    const DateCase& c = GetParam();
    const ScreensRun run = run_on(c.year, c.month, c.day, c.occasions, "\x1b");
    expect_heading(run);
    int r = 6;
    bool any_today = false;
    for (const auto& [name, today] : c.listed) {
        const auto o = std::find_if(c.occasions.begin(), c.occasions.end(),
                                    [&](const Occasion& x) { return x.name == name; });
        ASSERT_NE(o, c.occasions.end());
        EXPECT_EQ(run.row(r), listing_row(o->name, o->date, o->occasion)) << "row " << r;
        EXPECT_EQ(run.blinks(r, 4), today) << name << " on row " << r;
        any_today = any_today || today;
        ++r;
    }
    EXPECT_EQ(run.row(r), padded(test_support::end_of_data, 26));
    EXPECT_EQ(run.row(r + 2), padded(test_support::main_menu_text));
    EXPECT_EQ(run.song_played(), any_today);
}

const std::vector<Occasion> year_end = {
    {"NEW YEAR EVE", "12/31", "PARTY"},
    {"EARLY DECEMBER", "12/01", "BIRTHDAY"},
    {"NEW YEAR", "01/01", "HOLIDAY"},
    {"LAST OF NOVEMBER", "11/30", "NONE"},
};
const std::vector<Occasion> leap = {
    {"LEAP DAY", "02/29", "BIRTHDAY"},
    {"DAY BEFORE", "02/28", "WEDDING"},
    {"FIRST OF MARCH", "03/01", "NONE"},
};
const std::vector<Occasion> month_ends = {
    {"HALLOWEEN", "10/31", "PARTY"},     {"OCTOBER FIRST", "10/01", "BIRTHDAY"},
    {"NOVEMBER FIRST", "11/01", "NONE"}, {"MARCH FIRST", "03/01", "WEDDING"},
    {"MARCH LAST", "03/31", "NONE"},     {"FEBRUARY END", "02/28", "NONE"},
};

INSTANTIATE_TEST_SUITE_P(
    Dates, StartScreenOn,
    ::testing::Values(
        DateCase{"New_Years_Eve",
                 2026,
                 12,
                 31,
                 year_end,
                 {{"NEW YEAR EVE", true}, {"EARLY DECEMBER", false}}},
        DateCase{"New_Years_Day", 2027, 1, 1, year_end, {{"NEW YEAR", true}}},
        DateCase{"Leap_Day", 2024, 2, 29, leap, {{"LEAP DAY", true}, {"DAY BEFORE", false}}},
        DateCase{"February_28_Of_A_Common_Year",
                 2025,
                 2,
                 28,
                 leap,
                 {{"LEAP DAY", true}, {"DAY BEFORE", true}}},
        DateCase{"February_28_Of_A_Leap_Year",
                 2024,
                 2,
                 28,
                 leap,
                 {{"LEAP DAY", false}, {"DAY BEFORE", true}}},
        DateCase{"First_Of_The_Month",
                 2025,
                 3,
                 1,
                 month_ends,
                 {{"MARCH FIRST", true}, {"MARCH LAST", false}}},
        DateCase{"Thirty_First_Of_The_Month",
                 2025,
                 10,
                 31,
                 month_ends,
                 {{"HALLOWEEN", true}, {"OCTOBER FIRST", false}}},
        DateCase{"A_Day_Without_Occasions",
                 2025,
                 10,
                 15,
                 month_ends,
                 {{"HALLOWEEN", false}, {"OCTOBER FIRST", false}}}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

// The month search hands its typed month to the listing: December on the
// last day of the year, without the tunes and without today's highlight.
TEST(MonthSearchOn, NewYearsDayListsTheTypedMonthWithoutTunes) {
    const ScreensRun run = run_on(2027, 1, 1, year_end, "s12\r\x1b");
    expect_heading(run);
    EXPECT_EQ(run.row(6), listing_row("NEW YEAR EVE", "12/31", "PARTY"));
    EXPECT_EQ(run.row(7), listing_row("EARLY DECEMBER", "12/01", "BIRTHDAY"));
    EXPECT_FALSE(run.blinks(6, 4));
    EXPECT_EQ(run.row(8), padded(test_support::end_of_data, 26));
    // The start screen played the song for 01/01; the search silenced it.
    EXPECT_TRUE(run.song_played());
}

// A day typed after the month is highlighted, but only the start screen sings.
TEST(MonthSearchOn, AnotherDayTheTypedDayIsHighlightedWithoutTheSong) {
    const ScreensRun run = run_on(2026, 12, 15, year_end, "s01/01\r\x1b");
    EXPECT_EQ(run.row(6), listing_row("NEW YEAR", "01/01", "HOLIDAY"));
    EXPECT_TRUE(run.blinks(6, 4));
    EXPECT_EQ(run.row(7), padded(test_support::end_of_data, 26));
    EXPECT_FALSE(run.song_played());
}

// Adding is a screen of its own: the record is appended, the entry screen
// comes back, and Escape there shows the start screen, which announces it.
TEST(AddingOn, NewYearsEveAnAddedRecordOfTodayIsAnnounced) {
    const ScreensRun run = run_on(2026, 12, 31, {{"EARLY DECEMBER", "12/01", "BIRTHDAY"}},
                                  "uaNEW FRIEND\r12/31\rPARTY\rY\r\x1b\x1b");
    EXPECT_EQ(run.file_after, record_line("EARLY DECEMBER", "12/01", "BIRTHDAY") +
                                  record_line("NEW FRIEND", "12/31", "PARTY"));
    EXPECT_EQ(run.row(6), listing_row("EARLY DECEMBER", "12/01", "BIRTHDAY"));
    EXPECT_EQ(run.row(7), listing_row("NEW FRIEND", "12/31", "PARTY"));
    EXPECT_FALSE(run.blinks(6, 4));
    EXPECT_TRUE(run.blinks(7, 4));
    EXPECT_TRUE(run.song_played());
}

}  // namespace
}  // namespace tamborix::screens_test
