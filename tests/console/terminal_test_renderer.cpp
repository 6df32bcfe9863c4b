// Which bytes the renderer sends for a change: only what differs, the
// cheapest way, attributes only where they change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/terminfo.h"
#include "ecma48_terminal.h"
#include "terminal_test_support.h"

namespace tamborix {
namespace {

// Only the bytes sent by act are compared with expected, and exactly; those of prepare are thrown
// away, and an empty prepare is skipped.
struct BytesCase {
    const char* name;
    std::function<void(PresentedScreen&)> prepare;
    std::function<void(PresentedScreen&)> act;
    std::string expected;
};

// Each case starts after a clear, with the cursor hidden and a black background already set, so
// the background is sent only when it changes or after a reset. Of two ways to the same picture
// the shorter is expected: in small_repaint_beats_a_scroll, going to row 1 and writing three
// blanks takes 9 bytes, while setting the region, moving to row 24 and feeding a line would take
// 15.
const BytesCase bytes_cases[] = {
    {"cursor_move_while_hidden_sends_nothing", {}, [](auto& s) { s.move_cursor(5, 5); }, ""},
    {"one_letter_sets_only_the_foreground", {}, [](auto& s) { s.write_chars("A"); }, "\x1b[37mA"},
    {"red_is_ansi_1",
     {},
     [](auto& s) {
         s.set_colour(4);
         s.write_chars("RR");
     },
     "\x1b[31mRR"},
    {"bright_colours_use_the_bright_indexes",
     {},
     [](auto& s) {
         s.set_colour(9);
         s.write_chars("b");
     },
     "\x1b[94mb"},
    {"blink_is_cleared_by_a_reset",
     [](auto& s) { s.renderer().set_blink_drawing(BlinkDrawing::TerminalBlink); },
     [](auto& s) {
         // 31 is colour 15 plus 16 for blink. The reset that ends the blink also loses the
         // colours, so foreground and background are both sent again before Y.
         s.set_colour(31);
         s.write_chars("X");
         s.set_colour(15);
         s.write_chars("Y");
     },
     "\x1b[5m\x1b[97mX\x1b[m\x1b[97m\x1b[40mY"},
    // While the program runs it blinks by itself: no blink attribute.
    {"blinking_text_drawn_shown_is_plain_text",
     {},
     [](auto& s) {
         s.set_colour(31);
         s.write_chars("X");
     },
     "\x1b[97mX"},
    {"a_blink_phase_change_redraws_only_the_blinking_text",
     [](auto& s) {
         print_at(s, 2, 1, "steady");
         s.set_colour(31);
         print_at(s, 3, 5, "ON");
         s.set_colour(15);
         print_at(s, 4, 1, "steady");
     },
     [](auto& s) {
         // The model does not change here, only the blink phase. Hidden text is drawn black on
         // black, so the two letters of ON are sent again and the steady rows are not.
         s.renderer().set_blink_drawing(BlinkDrawing::Hidden);
         s.present();
     },
     "\x1b[3;5H\x1b[30mON"},
    {"background_alone",
     {},
     [](auto& s) {
         s.set_colour(std::nullopt, 1);
         s.write_chars(" ");
     },
     "\x1b[44m "},
    {"same_text_over_itself_sends_nothing", [](auto& s) { print_at(s, 3, 3, "same"); },
     [](auto& s) { print_at(s, 3, 3, "same"); }, ""},
    {"unchanged_cell_between_changes_is_rewritten", [](auto& s) { s.write_chars("ABCDEFGH"); },
     [](auto& s) {
         s.move_cursor(1, 1);
         s.write_chars("XBY");
     },
     "\rXBY"},
    {"cursor_shown_at_the_model_cursor",
     {},
     [](auto& s) {
         s.move_cursor(3, 4);
         s.present(CursorVisibility::Shown);
     },
     "\x1b[3;4H\x1b[?25h"},
    {"line_end_on_row_24_scrolls_the_region", [](auto& s) { print_at(s, 24, 1, "last"); },
     [](auto& s) { s.end_line(); }, "\x1b[1;24r\x1b[24;1H\n"},
    {"next_scroll_is_one_line_feed",
     [](auto& s) {
         print_at(s, 24, 1, "a");
         s.end_line();
     },
     [](auto& s) {
         // The scroll in prepare left the region set and the terminal's cursor on row 24, so a
         // lone line feed is enough to scroll.
         s.print_text("b");
         s.end_line();
     },
     "b\n"},
    {"full_row_24_then_line_end_scrolls_twice_at_once",
     [](auto& s) { print_at(s, 24, 1, std::string(80, 'x')); }, [](auto& s) { s.end_line(); },
     "\x1b[1;24r\x1b[24;1H\n\n"},
    {"scroll_of_blank_rows_sends_nothing", [](auto& s) { print_at(s, 25, 1, "foot"); },
     [](auto& s) { s.end_line(); }, ""},
    {"small_repaint_beats_a_scroll",
     [](auto& s) { print_at(s, 1, 1, "top"), print_at(s, 25, 1, "foot"); },
     [](auto& s) { s.end_line(); }, "\x1b[1;1H   "},
    {"clear_in_a_colour",
     {},
     [](auto& s) {
         // The background goes out before the erase, because erased cells take the background
         // current at that moment.
         s.set_colour(15, 1);
         s.clear_screen();
     },
     "\x1b[44m\x1b[H\x1b[2J"},
    {"hand_back_resets_region_before_placing_the_cursor",
     [](auto& s) {
         // Setting the scroll region sends the terminal's cursor home, so the cursor can be placed
         // only afterwards.
         print_at(s, 24, 1, "x");
         s.end_line();
     },
     [](auto& s) { s.finish(); }, "\x1b[m\x1b[1;25r\x1b[24;1H\x1b[?25h"},
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the
// object's raw bytes.
void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(RendererBytes, SendsOnlyWhatChanged) {
    const BytesCase& c = GetParam();
    PresentedScreen s(ecma48_capabilities());
    s.clear_screen();
    EXPECT_EQ(s.take_sent(), "\x1b[?25l\x1b[m\x1b[40m\x1b[H\x1b[2J");
    if (c.prepare) c.prepare(s);
    s.take_sent();
    c.act(s);
    EXPECT_EQ(s.take_sent(), c.expected);
    // Matching bytes are not enough: the emulator's picture must equal the model too, under the
    // blink drawing in force.
    EXPECT_TRUE(shows_model(s.emulator(), s.screen(), s.renderer().blink_drawing()));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name field of the table.
INSTANTIATE_TEST_SUITE_P(Cases, RendererBytes, ::testing::ValuesIn(bytes_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The idle count-up prints its progress line over itself in red and a number
// at column 56: a step must cost a few bytes, not a repaint.
TEST(RendererBytes, CountUpStepCostsTensOfBytes) {
    for (const char* terminal : {"xterm-256color", "linux", "tmux-256color"}) {
        SCOPED_TRACE(terminal);
        PresentedScreen s(read_terminfo(terminal));
        s.clear_screen();
        s.set_colour(15);
        print_at(s, 8, 1,
                 "(L)eave the program   (S)earch another month       (U)pdate names/occasions");
        auto step = [&](int count) { count_up_step(s, count); };
        for (int count = 1; count <= 200; ++count) {
            s.take_sent();
            step(count);
            const std::size_t bytes = s.take_sent().size();
            // The first step draws the progress line from nothing, so the limit holds from the
            // second step on.
            if (count > 1) {
                EXPECT_LE(bytes, 20u) << "step " << count;
            }
        }
        EXPECT_TRUE(shows_model(s.emulator(), s.screen()));
    }
}

TEST(RendererColours, PcPaletteToAnsi) {
    // The palettes swap the red and blue bits and keep green and brightness: PC 9, bright blue, is
    // binary 1001 and becomes 1100, ANSI 12.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_colour(pc), ansi[pc]) << pc;
}

// setaf with 8-15 gives garbage on 8-colour terminals: bright is bold there,
// and going back to a dark colour needs a reset.
TEST(RendererColours, EightColourTerminalsBrightenWithBold) {
    struct Case {
        int foreground;
        std::string expected;
    };
    const Case cases[] = {
        {4, "\x1b[31mx"},         {12, "\x1b[1m\x1b[31mx"}, {9, "\x1b[1m\x1b[34mx"},
        {15, "\x1b[1m\x1b[37mx"}, {31, "\x1b[1m\x1b[37mx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foreground);
        PresentedScreen s(read_terminfo("linux"));
        s.clear_screen();
        s.take_sent();
        s.set_colour(c.foreground);
        s.write_chars("x");
        EXPECT_EQ(s.take_sent(), c.expected);
        const auto cell = s.emulator().cell(1, 1);
        // The remainder drops the blink, 31 giving 15. Brightness has to come from bold, as the
        // raw colour may not pass 7.
        EXPECT_EQ(cell.pc_foreground(), c.foreground % 16);
        EXPECT_LE(cell.foreground, 7);
    }
    PresentedScreen s(read_terminfo("linux"));
    s.clear_screen();
    s.set_colour(15);
    s.write_chars("B");
    s.take_sent();
    // Colours 15 and 7 share ANSI 7 and differ only in bold. The reset that removes bold takes the
    // colours along, so both are sent again.
    s.set_colour(7);
    s.write_chars("d");
    EXPECT_EQ(s.take_sent(), "\x1b[m\x0f\x1b[37m\x1b[40md");
    EXPECT_TRUE(shows_model(s.emulator(), s.screen()));
}

TEST(RendererTakeOver, BeginsWithKeypadModeAndHiddenCursor) {
    Renderer renderer(read_terminfo("xterm-256color"));
    EXPECT_EQ(renderer.begin(), "\x1b[?1h\x1b=\x1b[?25l");
    // The linux terminfo entry has no keypad string, so the start consists of hiding the cursor
    // alone.
    Renderer linux_console(read_terminfo("linux"));
    EXPECT_EQ(linux_console.begin(), "\x1b[?25l\x1b[?1c");
}

// After a notice on a window too small, the whole screen is drawn again.
TEST(RendererTakeOver, NoticeThenFullRedraw) {
    PresentedScreen s(read_terminfo("xterm-256color"));
    s.clear_screen();
    s.set_colour(14, 1);
    print_at(s, 3, 5, "kept");
    print_at(s, 25, 70, "bottom");
    // The notice overwrites the terminal without touching the model. It is cut at 12 columns, so
    // column 13 stays blank.
    s.send(s.renderer().notice("Please enlarge the window.", 12));
    EXPECT_EQ(s.emulator().row_codes(1).substr(0, 13), "Please enlar ");
    // No cell of the model changed during the notice, so without this mark the next take would
    // give no reason to redraw the rows it covered.
    s.screen().mark_all_changed();
    s.present();
    EXPECT_TRUE(shows_model(s.emulator(), s.screen()));
}

}  // namespace
}  // namespace tamborix
