// Keys typed while the start screen plays its tunes: read as they arrive, so
// they stay in order and an Escape stays apart from a key typed after it.
#include <thread>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

using TypedAhead = AppTest;

const std::string pi_day = "2026-03-14";
const std::string pi_record = record_line("PI", "03/14", "DAY");

// The heading box's last row is the listing's last check point for keys
// before today's record plays its tunes (about four seconds) and is printed:
// keys sent after it shows and before the record do come during the tunes.
bool wait_for_tunes(TerminalSession& s) {
    const std::string box_bottom = listing_heading()[3];
    return s.wait_until([&](const TerminalSession&) { return s.row_codes(4) == box_bottom; });
}

void expect_tunes_still_playing(TerminalSession& s) {
    s.wait_until([](const TerminalSession&) { return false; }, 50ms);
    EXPECT_EQ(s.row_codes(6).find("PI"), std::string::npos) << "the tunes ended before the keys";
}

TEST_F(TypedAhead, EscapeThenULaterDuringTheTunesEndTheProgram) {
    write_occasions(pi_record);
    auto& s = start({}, pinned_date(pi_day));
    ASSERT_TRUE(wait_for_tunes(s)) << "waited for the heading box";
    s.press(Key::Escape);
    // Far longer than a terminal takes between the bytes of one key.
    std::this_thread::sleep_for(600ms);
    s.send("u");
    expect_tunes_still_playing(s);

    EXPECT_EQ(s.wait_for_exit(30s), 0);
    EXPECT_EQ(row(6), listing_row("PI", "03/14", "DAY"));
    // The menu's first poll took the Escape: no count-up step came before.
    EXPECT_EQ(s.output().find(count_up_text), std::string::npos);
    EXPECT_EQ(s.output().find("OCCASION ENTRY PROGRAM"), std::string::npos);
}

TEST_F(TypedAhead, LineTypedAheadAtTheMonthPromptIsEditedInOrder) {
    write_occasions(pi_record + record_line("APRIL SHOWER", "04/15", "RAIN") +
                    record_line("MAY DAY", "05/01", "HOLIDAY"));
    auto& s = start({}, pinned_date(pi_day));
    ASSERT_TRUE(wait_for_tunes(s)) << "waited for the heading box";
    s.send("Sabc");
    s.press(Key::Escape);
    std::this_thread::sleep_for(100ms);
    s.send("x");
    s.press(Key::Backspace);
    s.send("04\r");
    expect_tunes_still_playing(s);

    const std::string april = listing_row("APRIL SHOWER", "04/15", "RAIN");
    ASSERT_TRUE(s.wait_until(
        [&](const TerminalSession&) { return row(6) == april && shows(7, 26, end_of_data); }, 30s))
        << "waited for April's listing: " << row(6);
    // The prompt shows what was left of the line: Escape erased "abc",
    // Backspace the "x".
    const auto prompt = first_moment(0, [](const e2e::TerminalEmulator& t) {
        return t.row_codes(1).starts_with("SELECT MONTH (1-12): ? 04");
    });
    ASSERT_TRUE(prompt) << "the month prompt with 04 typed";
    EXPECT_EQ(prompt->row_codes(1), padded("SELECT MONTH (1-12): ? 04"));
}

}  // namespace
}  // namespace tamborix::app_test
