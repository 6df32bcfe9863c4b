// Blinking that shows on every terminal: the program itself alternates
// today's record between shown and hidden while it runs, and leaves the
// terminal's own blink on it in the screen kept after the end.
#include <set>
#include <string>
#include <tuple>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

using Blinking = AppTest;

// What a row looks like: every cell's glyph, colours and blink attribute.
std::string look_of(const TerminalSession& s, int row) {
    std::string look;
    for (int c = 1; c <= 80; ++c) {
        const EmulatorCell cell = s.cell(row, c);
        look += cell.text + "/" + std::to_string(cell.pc_foreground().value_or(-1)) + "/" +
                std::to_string(cell.pc_background().value_or(-1)) + (cell.blink ? "B" : "") + " ";
    }
    return look;
}

TEST_F(Blinking, TodaysRowChangesBetweenLooksAndAnotherRowNeverDoes) {
    write_occasions(record_line("ADA", "03/10", "BIRTHDAY") + record_line("PI", "03/14", "DAY"));
    auto& s = start({}, pinned_date("2026-03-14"));
    ASSERT_TRUE(wait_for(10, 1, menu_text, 30s)) << "waited for the menu: " << row(10);

    // Looks 0.2 s apart over three seconds.
    std::set<std::string> today_looks;
    std::set<std::string> other_looks;
    int changes = 0;
    std::string previous;
    for (int i = 0; i < 15; ++i) {
        s.wait_until([](const TerminalSession&) { return false; }, 200ms);
        const std::string today = look_of(s, 7);
        if (!previous.empty() && today != previous) ++changes;
        previous = today;
        today_looks.insert(today);
        other_looks.insert(look_of(s, 6));
    }
    EXPECT_EQ(today_looks.size(), 2u) << "today's row, shown and hidden";
    EXPECT_GE(changes, 3) << "changes of today's row between looks";
    EXPECT_EQ(other_looks.size(), 1u) << "a row that is not today's";
    EXPECT_EQ(s.wait_for_blinking(7, 4, 15), "");
    EXPECT_EQ(s.wait_for_blinking(8, 26, 15), "");  // ***END OF DATA***

    // It goes on while the end waits for the count-up's queued beeps
    // (from count 33 on, 32 of them: over three seconds).
    ASSERT_TRUE(wait_for_count(13, 40)) << "waited for the count-up to reach 40";
    // While it runs the terminal's blink is never asked for.
    EXPECT_EQ(s.output().find("\x1b[5m"), std::string::npos);
    s.press(Key::Escape);
    EXPECT_EQ(s.wait_for_blinking(7, 4, 15), "") << "while the beeps drain";

    ASSERT_EQ(s.wait_for_exit(30s), 0);
    for (int c = 4; c <= 65; ++c) {
        if (cell(7, c).code == ' ') continue;
        EXPECT_TRUE(cell(7, c).blink) << "today's row kept blinking, column " << c;
        EXPECT_EQ(cell(7, c).pc_foreground(), 15) << "today's row kept shown, column " << c;
    }
    for (int c = 1; c <= 80; ++c) EXPECT_FALSE(cell(6, c).blink) << "column " << c;
    EXPECT_EQ(row(7), listing_row("PI", "03/14", "DAY"));
}

}  // namespace
}  // namespace tamborix::app_test
