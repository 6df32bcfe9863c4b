// The renderer's bytes replayed through a terminal emulator must show exactly
// the model, after every operation, on every kind of terminal description.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>

#include "console/terminfo.h"
#include "ecma48_terminal.h"
#include "terminal_test_support.h"

namespace tamborix {
namespace {

// Runs each scripted scenario against each terminal description as one parameterised test. A
// script's calls on PresentedScreen change the model, feed the renderer's bytes to the emulator
// and then call the installed check, so a mismatch is reported with the number of the operation
// that showed it. After the script the test checks the cursor, switches blinking cells to the
// terminal's own blink and hands the terminal back, comparing where the shell would go on. Order
// matters there: the check is removed before the switch, and row 25 is saved before the hand-back
// can scroll it.
struct TerminalCase {
    const char* name;
    // A function rather than a value, so that the description is read while a test runs; a throw
    // from read_terminfo during static initialisation would end the program before any test.
    std::function<TerminalCapabilities()> capabilities;
    // A larger value adds rows below the model's screen, which must stay blank.
    int rows = TextScreen::rows;
};

struct Scenario {
    const char* name;
    std::function<void(PresentedScreen&)> run;
};

const Scenario scenarios[] = {
    {"colours_and_blink",
     [](PresentedScreen& s) {
         for (int fg = 0; fg < 32; ++fg) {
             s.set_colour(fg);
             print_at(s, 1 + fg % 16, 1 + 10 * (fg / 16), "colour" + std::to_string(fg));
         }
         for (int bg = 0; bg < 16; ++bg) {
             s.set_colour(bg % 2 ? 14 : 31, bg);
             print_at(s, 1 + bg, 30, " on " + std::to_string(bg) + " ");
         }
         // A background change alone keeps the blink.
         s.set_colour(31, 0);
         s.set_colour(std::nullopt, 4);
         print_at(s, 20, 1, "still blinking");
         s.set_colour(15);
         print_at(s, 21, 1, "steady");
     }},
    {"scroll_keeps_row_25",
     [](PresentedScreen& s) {
         for (int row = 1; row <= 25; ++row) print_at(s, row, 1, "row " + std::to_string(row));
         s.move_cursor(24, 1);
         s.end_line();
         s.end_line();
         s.set_colour(7, 1);  // rows scrolled in take the current background
         s.end_line();
         print_at(s, 25, 10, "on 25");
         s.end_line();
         s.set_colour(7, 0);
         for (int i = 0; i < 30; ++i) {
             s.print_text("line " + std::to_string(i));
             s.end_line();
         }
     }},
    {"wraps",
     [](PresentedScreen& s) {
         const std::string eighty(80, 'e');
         print_at(s, 10, 1, eighty);
         s.end_line();
         print_at(s, 24, 1, eighty);
         s.end_line();
         // Column 62 leaves 19 columns: 19 characters end exactly in column 80, 20 are one too
         // many.
         print_at(s, 5, 62, std::string(19, 'n'));
         print_at(s, 6, 62, std::string(20, 't'));
         print_at(s, 8, 4, std::string(100, 'h'));
         // Filling column 80 of row 24 leaves the scroll due until the next write.
         s.move_cursor(24, 75);
         s.write_chars("ABCDEF");
         s.write_chars("G");
         s.move_cursor(25, 1);
         s.write_chars(std::string(85, 'w'));
     }},
    {"control_glyphs",
     [](PresentedScreen& s) {
         s.move_cursor(2, 1);
         std::string all;
         for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
         s.write_chars(all);
         // Sent raw, these bytes would set the title and clear the screen; as text they must be
         // drawn, which the title count at the end of the test also relies on.
         print_at(s, 12, 1, "\x1b]0;title\x07\r\n\x1b[2J");
     }},
    {"clear_in_colour",
     [](PresentedScreen& s) {
         print_at(s, 3, 3, "before");
         s.set_colour(15, 1);
         // Blank cells are compared by background too, so an erase that ignores the current colour
         // shows up here.
         s.clear_screen();
         print_at(s, 12, 30, "on blue");
         s.set_colour(7, 0);
         s.clear_screen();
         print_at(s, 1, 1, "on black");
     }},
    {"count_up_in_place",
     [](PresentedScreen& s) {
         for (int count = 1; count <= 120; ++count) {
             count_up_step(s, count);
         }
     }},
    {"blank_tails",
     [](PresentedScreen& s) {
         for (int row = 1; row <= 25; ++row) print_at(s, row, 1, std::string(80, '#'));
         for (int row = 1; row <= 25; ++row) {
             s.set_colour(7, row % 8);
             s.move_cursor(row, row * 3);
             // The blanks reach exactly to column 80: 78 of them from column 3 on row 1, 6 from
             // column 75 on row 25.
             s.write_chars(std::string(static_cast<std::size_t>(81 - row * 3), ' '));
         }
     }},
    {"tail_erased_then_written_further_on",
     [](PresentedScreen& s) {
         s.set_colour(7, 1);
         s.clear_screen();
         print_at(s, 5, 1, std::string(10, 'x'));
         // Erasing the tail is cheaper than writing 8 blanks; the cursor
         // stays where the erase left it, not past the blanks.
         print_at(s, 5, 1, "AB" + std::string(8, ' '));
         // The erase leaves the cursor at column 3. A renderer that believed it to be at column 11
         // could step one column to the right and put the C in column 4 instead of 12.
         print_at(s, 5, 12, "C");
     }},
    {"random_walk",
     [](PresentedScreen& s) {
         // The fixed seed repeats the same walk on every run with the same standard library, so a
         // failing operation number can be reproduced.
         std::mt19937 random(20240601);
         auto pick = [&](int low, int high) {
             return std::uniform_int_distribution<int>(low, high)(random);
         };
         for (int step = 0; step < 600; ++step) {
             switch (pick(0, 7)) {
                 case 0:
                     s.move_cursor(pick(1, 25), pick(1, 80));
                     break;
                 case 1:
                     s.set_colour(pick(0, 31), pick(0, 15));
                     break;
                 case 2:
                     s.set_colour(pick(0, 31));
                     break;
                 case 3: {
                     std::string text(static_cast<std::size_t>(pick(0, 90)), ' ');
                     for (char& c : text) c = static_cast<char>(pick(0, 255));
                     s.print_text(text);
                     break;
                 }
                 case 4:
                     s.end_line();
                     break;
                 case 5:
                     s.next_zone();
                     break;
                 case 6:
                     s.print_number(static_cast<float>(pick(1, 200)));
                     break;
                 default:
                     // A clear comes up in about one step of 168 (1 in 8, then 1 in 21), so that
                     // the walk mostly works on a filled screen.
                     if (pick(0, 20) == 0) s.clear_screen();
                     break;
             }
         }
     }},
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const Scenario& c, std::ostream* os) {
    *os << c.name;
}

// The tuple's order must match the arguments of Combine below; the test body and the name
// generator both read it by position.
class RoundTrip : public ::testing::TestWithParam<std::tuple<TerminalCase, Scenario>> {};

TEST_P(RoundTrip, TerminalShowsTheModelAfterEveryOperation) {
    const auto& [terminal, scenario] = GetParam();
    PresentedScreen s(terminal.capabilities(), terminal.rows);
    // The constructor discards the model's first changes without drawing them, so only after this
    // clear can the emulator be compared with the model.
    s.clear_screen();
    ASSERT_TRUE(shows_model(s.emulator(), s.screen()));

    int operations = 0;
    bool failed = false;
    auto check = [&] {
        ++operations;
        // Only the first mismatch is reported; a wrong cell tends to stay wrong and would repeat
        // the failure after later operations.
        if (failed) return;
        const auto result = shows_model(s.emulator(), s.screen(), s.renderer().blink_drawing());
        if (!result) {
            failed = true;
            ADD_FAILURE() << "after operation " << operations << ": " << result.message();
        }
        // Blinking goes on between operations: the phase changes now and then.
        if (operations % 5 == 0) {
            // Switched after the comparison, because the new phase reaches the emulator only with
            // the next present: a switch at operation 5 is first compared at operation 6.
            const bool shown = s.renderer().blink_drawing() == BlinkDrawing::Shown;
            s.renderer().set_blink_drawing(shown ? BlinkDrawing::Hidden : BlinkDrawing::Shown);
        }
    };
    // The console presents after every operation; so is the emulator checked.
    s.on_present(check);
    scenario.run(s);

    // The cursor is shown where the model has it, and again after the hand-back.
    s.present(CursorVisibility::Shown);
    EXPECT_EQ(s.emulator().cursor(),
              (e2e::EmulatorCursor{s.screen().cursor_row(), s.screen().cursor_column(), true}));
    s.present(CursorVisibility::Hidden);
    EXPECT_FALSE(s.emulator().cursor().visible);
    // With the check still installed, a present that brought the count to a multiple of five would
    // switch TerminalBlink back to Shown.
    s.on_present({});
    s.renderer().set_blink_drawing(BlinkDrawing::TerminalBlink);
    s.present();
    EXPECT_TRUE(shows_model(s.emulator(), s.screen(), BlinkDrawing::TerminalBlink));
    const std::string row_25 = s.emulator().row_codes(TextScreen::rows);
    s.finish();
    // The shell goes on below the lowest row with a glyph or a background.
    int lowest = 0;
    // Rows are visited downwards, so the last match stands. It stays 0 for a screen of blanks on
    // background 0, and the shell is then expected on row 1.
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int column = 1; column <= TextScreen::columns; ++column) {
            const ScreenCell& cell = s.screen().cell(row, column);
            if (glyph_of(cell.code) != " " || cell.attribute.background != 0) lowest = row;
        }
    }
    if (lowest < terminal.rows) {
        EXPECT_TRUE(shows_model(s.emulator(), s.screen(), BlinkDrawing::TerminalBlink));
        EXPECT_EQ(s.emulator().cursor(), (e2e::EmulatorCursor{lowest + 1, 1, true}));
    } else {
        // The terminal scrolled up by one to make that row.
        EXPECT_EQ(s.emulator().row_codes(TextScreen::rows - 1), row_25);
        EXPECT_EQ(s.emulator().row_codes(TextScreen::rows), std::string(80, ' '));
        EXPECT_EQ(s.emulator().cursor(), (e2e::EmulatorCursor{TextScreen::rows, 1, true}));
    }
    // Rows below the screen on a taller terminal are never touched.
    for (int row = TextScreen::rows + 1; row <= terminal.rows; ++row) {
        EXPECT_EQ(s.emulator().row_codes(row), std::string(80, ' ')) << "row " << row;
    }
    // A scrolling region only where the description has one.
    if (!terminal.capabilities().scroll_region) {
        // Nothing has taken the sent bytes before, so this searches everything since the renderer
        // began, for sequences such as "\x1b[1;24r".
        EXPECT_FALSE(std::regex_search(s.take_sent(), std::regex("\x1b\\[[0-9;]*r")));
    }
    // No title change, no bell: nothing of a text reached the terminal as a control.
    EXPECT_EQ(s.emulator().title_changes(), 0);
    EXPECT_EQ(s.emulator().bells(), 0);
}

const TerminalCase terminals[] = {
    {"ecma48", [] { return ecma48_capabilities(); }},
    {"ecma48_16_colours_no_erase", [] { return ecma48_capabilities(16, false); }},
    {"xterm_256color", [] { return read_terminfo("xterm-256color"); }},
    {"xterm_256color_30_rows", [] { return read_terminfo("xterm-256color"); }, 30},
    {"linux", [] { return read_terminfo("linux"); }},
    {"tmux_256color", [] { return read_terminfo("tmux-256color"); }},
    {"screen", [] { return read_terminfo("screen"); }},
    // A description without a scrolling region: scrolls become repaints.
    {"xterm_256color_without_csr",
     [] {
         auto caps = read_terminfo("xterm-256color");
         caps.scroll_region = {};
         return caps;
     }},
};

INSTANTIATE_TEST_SUITE_P(Terminals, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(terminals),
                                            ::testing::ValuesIn(scenarios)),
                         [](const auto& test_case) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, so the names in both tables must keep to that;
                             // one result is "linux_wraps".
                             return std::string(std::get<0>(test_case.param).name) + "_" +
                                    std::get<1>(test_case.param).name;
                         });

}  // namespace
}  // namespace tamborix
