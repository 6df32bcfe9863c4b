/*
 * Checks the text screen's cells, cursor, due wrap and colours against results worked out by hand.
 * Tables of ScreenCase go through run_cases, which prepares a fresh screen, runs the operations
 * and compares a compact dump, the cursor and the wrap state. A shadow presenter is fed the same
 * changes, so a case also fails when the change journal misses something. The dump shows codes
 * without attributes, so the colour tests read single cells instead. Some of those keep one screen
 * through a series of calls, where the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "console/screen_test_support.h"
#include "console/text_screen.h"
#include "runtime/run_time_error.h"

namespace tamborix {
namespace {

using Screen = TextScreen;

std::string times(char c, int count) {
    return std::string(static_cast<std::size_t>(count), c);
}

// A row in a compact form: runs of four or more equal bytes as {c*n},
// bytes outside printable ASCII as <hh>, trailing blanks left out.
std::string compact_row(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    // find_last_not_of gives npos for a row of blanks only, and the row becomes empty text. The
    // dump therefore cannot tell written blanks at a row's end from untouched cells.
    const std::string kept = end == std::string::npos ? "" : text.substr(0, end + 1);
    std::string out;
    for (std::size_t i = 0; i < kept.size();) {
        std::size_t run = 1;
        while (i + run < kept.size() && kept[i + run] == kept[i]) ++run;
        // The unsigned value is needed for the range test and as an index: 0x1B gives hex[1] and
        // hex[11], shown as <1B>. As a signed char, a byte above 127 would be negative.
        const auto code = static_cast<unsigned char>(kept[i]);
        std::string shown(1, kept[i]);
        if (code < 32 || code > 126) {
            static const char hex[] = "0123456789ABCDEF";
            shown = std::string("<") + hex[code >> 4] + hex[code & 15] + ">";
        }
        // Runs are counted on the raw bytes, so a repeated control code is folded as well. Three
        // equal bytes stay spelt out: "aaa" remains, "aaaa" becomes {a*4}.
        if (run >= 4) {
            out += "{" + shown + "*" + std::to_string(run) + "}";
        } else {
            for (std::size_t k = 0; k < run; ++k) out += shown;
        }
        i += run;
    }
    return out;
}

// Every row that is not blank, as "RR:text", one per line.
std::string dump(const Screen& screen) {
    std::string out;
    for (int row = 1; row <= Screen::rows; ++row) {
        const std::string text = compact_row(screen.row_text(row));
        if (text.empty()) continue;
        // The newline goes between rows, not after them, so a blank screen dumps as "" and
        // expectations need no final newline.
        if (!out.empty()) out += '\n';
        out += (row < 10 ? "0" : "") + std::to_string(row) + ":" + text;
    }
    return out;
}

struct Preset {
    int row;
    std::string text;  // from column 1
};

// One table row: the presets are written first, the cursor then goes to (row, column), and the
// operations start from there. The remaining fields describe the screen afterwards.
struct ScreenCase {
    const char* name;
    std::vector<Preset> preset;
    int row;
    int column;
    std::function<void(Screen&)> operations;
    std::string expected;
    int cursor_row;
    int cursor_column;
    bool wrap_pending = false;
};

void set_up(Screen& screen, const ScreenCase& c) {
    for (const auto& [row, text] : c.preset) {
        screen.move_cursor(row, 1);
        screen.write_chars(text);
    }
    // This move has to come last. It sets the start position and also cancels the scroll left due
    // by a preset that fills row 24, which would otherwise shift the rows at the first operation.
    screen.move_cursor(c.row, c.column);
}

// Runs each case on a fresh screen, checks cells and cursor, and checks that
// a presenter following the change journal ends up with the same picture.
void run_cases(const std::vector<ScreenCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen_test::ShadowPresenter shadow;
        set_up(screen, c);
        // The shadow is brought up to the prepared screen before the operations run, so the second
        // present has to carry over exactly what they change.
        shadow.present(screen.take_changes(), screen);
        c.operations(screen);
        EXPECT_EQ(dump(screen), c.expected);
        EXPECT_EQ(screen.cursor_row(), c.cursor_row);
        EXPECT_EQ(screen.cursor_column(), c.cursor_column);
        EXPECT_EQ(screen.wrap_pending(), c.wrap_pending);
        // The changes are taken after the checks on the screen itself, so a failure in the dump
        // points to the screen and one in the difference to the journal or its use.
        shadow.present(screen.take_changes(), screen);
        EXPECT_EQ(shadow.difference(screen), "");
    }
}

const std::string x80 = times('X', 80);
const std::string a80 = times('a', 80);
const std::string b80 = times('b', 80);

// The text is captured by value because the operation runs later, inside run_cases, when this
// function's parameter no longer exists.
auto print(std::string text) {
    return [text](Screen& s) { s.print_text(BasicString(text)); };
}
auto print_then_end(std::string text) {
    return [text](Screen& s) {
        s.print_text(BasicString(text));
        s.end_line();
    };
}
// Unlike print, this goes through write_chars, which fills cells from the cursor on and never
// moves the text to a new row to make it fit.
auto write(std::string text) {
    return [text](Screen& s) { s.write_chars(text); };
}
// Blanks the cell before the cursor and stays on it. Writing the blank moves the cursor on, so a
// second step back is needed. From (7, 1) the path is (6, 80), then (7, 1) after the blank, then
// (6, 80) again.
auto erase_one = [](Screen& s) {
    s.step_back();
    s.write_chars(" ");
    s.step_back();
};

TEST(TextScreen, StartsBlankInGreyOnBlackAtHome) {
    Screen screen;
    EXPECT_EQ(dump(screen), "");
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_FALSE(screen.wrap_pending());
    EXPECT_EQ(screen.current_attribute(), (TextAttribute{7, 0, false}));
    EXPECT_EQ(screen.border_colour(), std::nullopt);
}

// A filled row and the line end after it count separately. From row 10 the filled row leaves the
// cursor at row 11 and the line end takes it to 12. On row 24 both need a scroll, so "up" goes
// from row 23 to 21. Row 25 takes no part in scrolling, and a line end there puts the cursor on
// row 24.
TEST(TextScreen, LineEndsAndScrolling) {
    run_cases({
        {"full row from row 10 then line end skips the untouched row 11",
         {{11, "keep"}},
         10,
         1,
         print_then_end(x80),
         "10:{X*80}\n11:keep",
         12,
         1},
        {"full row from row 24 then line end scrolls twice",
         {{1, "gone"}, {23, "up"}, {25, "stay"}},
         24,
         1,
         print_then_end(x80),
         "21:up\n22:{X*80}\n25:stay",
         24,
         1},
        {"line end on row 24 scrolls rows 1-24 only",
         {{1, "one"}, {2, "two"}, {24, "last"}, {25, "status"}},
         24,
         5,
         [](Screen& s) { s.end_line(); },
         "01:two\n23:last\n25:status",
         24,
         1},
        {"line end on row 25 keeps its text and scrolls the rows above",
         {{1, "one"}, {2, "two"}},
         25,
         1,
         print_then_end("status"),
         "01:two\n25:status",
         24,
         1},
        {"line end mid-row", {}, 7, 33, [](Screen& s) { s.end_line(); }, "", 8, 1},
    });
}

// Filling the last cell of row 24 or 25 does not scroll yet: the cursor reads (24, 1) and
// wrap_pending is true. The next byte performs the scroll, while a cursor move drops it. If the
// same write has more bytes, the scroll comes in the middle: ten bytes from column 75 put six in
// columns 75-80 and four on the new row 24.
TEST(TextScreen, WrappingAndTheDueScroll) {
    run_cases({
        {"filling column 80 of row 24 leaves the scroll due",
         {{23, "r23"}},
         24,
         1,
         print(x80),
         "23:r23\n24:{X*80}",
         24,
         1,
         true},
        {"the next write does the due scroll first",
         {{23, "r23"}},
         24,
         1,
         [](Screen& s) {
             s.print_text(BasicString(x80));
             s.write_chars("y");
         },
         "22:r23\n23:{X*80}\n24:y",
         24,
         2},
        {"a cursor move in between cancels the due scroll",
         {{23, "r23"}},
         24,
         1,
         [](Screen& s) {
             s.print_text(BasicString(x80));
             // The move clears the due scroll, so "y" goes to row 10 and "r23" stays on row 23.
             s.move_cursor(10, 1);
             s.write_chars("y");
         },
         "10:y\n23:r23\n24:{X*80}",
         10,
         2},
        {"a write that goes on past row 24 scrolls at once",
         {{24, "ab"}},
         24,
         75,
         write(times('x', 10)),
         "23:ab{ *72}{x*6}\n24:{x*4}",
         24,
         5},
        {"filling row 25 leaves the cursor due on row 24",
         {{24, "r24"}},
         25,
         1,
         write(times('Z', 80)),
         "24:r24\n25:{Z*80}",
         24,
         1,
         true},
        {"and the next byte scrolls rows 1-24 and goes to row 24",
         {{24, "r24"}},
         25,
         1,
         write(times('Z', 80) + "y"),
         "23:r24\n24:y\n25:{Z*80}",
         24,
         2},
        {"a full row above 24 goes on at the next row", {}, 3, 1, write(x80), "03:{X*80}", 4, 1},
        {"bytes with control codes are glyphs, one cell each",
         {},
         2,
         1,
         [](Screen& s) {
             // The literal is split after \x0d because the letter b would otherwise be read as one
             // more hex digit. The bytes 7 and 13 must not ring or return the cursor here; each
             // takes a cell.
             s.write_chars(
                 "a\x07\x0d"
                 "b");
             s.print_text(BasicString("\x1b\x0a\x08\x09"));
         },
         "02:a<07><0D>b<1B><0A><08><09>",
         2,
         9},
        {"the zero byte is a cell too", {}, 2, 1, write(std::string("a\0b", 3)), "02:a<00>b", 2, 4},
    });
}

// An item of up to 80 characters that does not fit in the rest of the row starts on the next one:
// from column 62, 19 characters end in column 80 but 20 would need column 81. The cells skipped
// keep their old text. Longer items fit no row, so they start where the cursor stands and wrap:
// 100 from column 4 give 77 and 23.
TEST(TextScreen, FitRuleOfPrintedItems) {
    run_cases({
        {"19 characters at column 62 end in column 80",
         {{5, a80}},
         5,
         62,
         print(times('x', 19)),
         "05:{a*61}{x*19}",
         6,
         1},
        {"20 characters at column 62 start the next row",
         {{5, a80}, {6, b80}},
         5,
         62,
         print(times('x', 20)),
         "05:{a*80}\n06:{x*20}{b*60}",
         6,
         21},
        {"100 characters at column 4 are not moved",
         {{3, a80}, {4, b80}},
         3,
         4,
         print(times('x', 100)),
         "03:aaa{x*77}\n04:{x*23}{b*57}",
         4,
         24},
        {"81 characters at column 1 wrap as well",
         {},
         9,
         1,
         print(times('x', 81)),
         "09:{x*80}\n10:x",
         10,
         2},
        {"80 characters at column 2 move to the next row",
         {},
         9,
         2,
         print(x80),
         "10:{X*80}",
         11,
         1},
        {"the empty text does nothing, not even at column 80", {}, 5, 80, print(""), "", 5, 80},
        {"an item that does not fit on row 24 scrolls first",
         {{24, a80}},
         24,
         70,
         print("0123456789ab"),
         "23:{a*80}\n24:0123456789ab",
         24,
         13},
        {"with a wrap due the item is not moved again",
         {},
         24,
         1,
         [](Screen& s) {
             s.write_chars(x80);
             // The cursor already stands for row 24, column 1, so the item only triggers the
             // scroll that was due. A second move would leave an empty row between the two texts.
             s.print_text(BasicString("hi"));
         },
         "23:{X*80}\n24:hi",
         24,
         3},
    });
}

// Zones start at columns 1, 15, 29, 43 and 57. next_zone blanks from the cursor up to the next
// start, so from column 16 it clears 16-28, 13 cells, and stops at 29. From column 57 on there is
// no further zone: the line ends and the row's old text stays.
TEST(TextScreen, PrintZones) {
    const auto zone = [](Screen& s) { s.next_zone(); };
    run_cases({
        {"column 1 to 15", {{3, a80}}, 3, 1, zone, "03:{ *14}{a*66}", 3, 15},
        {"column 15 to 29", {{3, a80}}, 3, 15, zone, "03:{a*14}{ *14}{a*52}", 3, 29},
        {"column 16 to 29", {{3, a80}}, 3, 16, zone, "03:{a*15}{ *13}{a*52}", 3, 29},
        {"column 43 to 57", {{3, a80}}, 3, 43, zone, "03:{a*42}{ *14}{a*24}", 3, 57},
        {"column 56 to 57", {{3, a80}}, 3, 56, zone, "03:{a*55} {a*24}", 3, 57},
        {"column 57 ends the line", {{3, a80}}, 3, 57, zone, "03:{a*80}", 4, 1},
        {"column 80 ends the line", {{3, a80}}, 3, 80, zone, "03:{a*80}", 4, 1},
        {"column 57 of row 24 scrolls", {{24, a80}}, 24, 57, zone, "23:{a*80}", 24, 1},
        {"a due wrap is done first, then the row's first zone",
         {{23, "r23"}},
         24,
         1,
         [](Screen& s) {
             s.write_chars(x80);
             // The scroll happens first and the zone is then counted from column 1 of the fresh
             // row 24. Columns 1-14 are blanked, "z" lands in column 15 and the cursor ends at 16.
             s.next_zone();
             s.write_chars("z");
         },
         "22:r23\n23:{X*80}\n24:{ *14}z",
         24,
         16},
    });
}

// A number that is not negative is printed with a blank in the sign's place, and a blank follows
// each number, so 200 takes five cells. At column 76 it just fits, ending in column 80; at column
// 77 its trailing blank would need column 81 and the whole item moves down.
TEST(TextScreen, PrintedNumbers) {
    const auto number = [](float value) { return [value](Screen& s) { s.print_number(value); }; };
    run_cases({
        {"1 takes three cells", {{1, a80}}, 1, 1, number(1), "01: 1 {a*77}", 1, 4},
        {"200 takes five cells", {{1, a80}}, 1, 1, number(200), "01: 200 {a*75}", 1, 6},
        {"200 at column 56 occupies 56-60",
         {{1, a80}},
         1,
         56,
         number(200),
         "01:{a*55} 200 {a*20}",
         1,
         61},
        {"200 at column 76 ends in column 80",
         {{1, a80}},
         1,
         76,
         number(200),
         "01:{a*75} 200",
         2,
         1},
        {"the trailing blank counts in the fit rule",
         {{1, a80}},
         1,
         77,
         number(200),
         "01:{a*80}\n02: 200",
         2,
         6},
        {"two items side by side",
         {},
         1,
         1,
         [](Screen& s) {
             s.print_number(12);
             s.print_text(BasicString("ab"));
             // The cells are 4 for " 12 ", 2 for "ab" and 3 for "-3 ", which leaves the cursor in
             // column 10. The dump drops the last blank, so only the cursor shows that it was
             // written.
             s.print_number(-3);
         },
         "01: 12 ab-3",
         1,
         10},
    });
}

// Stepping back moves the cursor without changing text, and crosses from column 1 to column 80 of
// the row above. Only row 1, column 1 has nowhere to go. With a scroll due it changes the rows
// first, since the cell before the cursor is then on row 23.
TEST(TextScreen, StepBack) {
    run_cases({
        {"at row 1, column 1 it stays",
         {{1, "abc"}},
         1,
         1,
         [](Screen& s) { s.step_back(); },
         "01:abc",
         1,
         1},
        {"within a row one column left",
         {{4, "abcdefghij"}},
         4,
         10,
         [](Screen& s) { s.step_back(); },
         "04:abcdefghij",
         4,
         9},
        {"at column 1 to column 80 of the row above",
         {{6, a80}},
         7,
         1,
         [](Screen& s) { s.step_back(); },
         "06:{a*80}",
         6,
         80},
        {"erasing across a row start",
         {{6, a80}, {7, "b"}},
         7,
         2,
         [](Screen& s) {
             erase_one(s);
             // The first call blanks "b" and stops at (7, 1). This one crosses to (6, 80) and
             // blanks the last "a", so 79 remain.
             erase_one(s);
         },
         "06:{a*79}",
         6,
         80},
        {"with a wrap due the scroll comes first, then column 80 of row 23",
         {{23, "r23"}},
         24,
         1,
         [](Screen& s) {
             s.write_chars(x80);
             // The first step back performs the due scroll, which takes the filled row to 23, and
             // then goes from (24, 1) to (23, 80). The blank written there brings the cursor back
             // to (24, 1) with no new scroll due.
             erase_one(s);
         },
         "22:r23\n23:{X*79}",
         23,
         80},
    });
}

// Clearing covers row 25 as well, which scrolling leaves alone. A due scroll has to go too, or the
// next write would start away from row 1.
TEST(TextScreen, ClearScreenBlanksAllRowsAndHomes) {
    run_cases({
        {"rows 1-25 blank, cursor home",
         {{1, "a"}, {12, b80}, {25, "status"}},
         25,
         80,
         [](Screen& s) { s.clear_screen(); },
         "",
         1,
         1},
        {"a due wrap is dropped",
         {},
         24,
         1,
         [](Screen& s) {
             s.write_chars(x80);
             s.clear_screen();
         },
         "",
         1,
         1},
    });
}

TEST(TextScreen, BlanksTakeTheCurrentAttribute) {
    Screen screen;
    screen.move_cursor(25, 1);
    screen.write_chars("status");
    // The colour changes after "status" is written and before the line end, so only the row that
    // the scroll brings in at 24 gets the new attribute. Row 23 takes over the old row 24 with its
    // own colours, and row 25 keeps its own.
    screen.set_colour(12, 1, std::nullopt);
    screen.move_cursor(24, 1);
    screen.end_line();
    const TextAttribute red_on_blue{12, 1, false};
    const TextAttribute grey_on_black{7, 0, false};
    EXPECT_EQ(screen.cell(24, 1), (ScreenCell{32, red_on_blue}));
    EXPECT_EQ(screen.cell(24, 80), (ScreenCell{32, red_on_blue}));
    EXPECT_EQ(screen.cell(23, 80), (ScreenCell{32, grey_on_black}));
    EXPECT_EQ(screen.cell(25, 1), (ScreenCell{'s', grey_on_black}));
    EXPECT_EQ(screen.cell(25, 80), (ScreenCell{32, grey_on_black}));

    screen.set_colour(std::nullopt, 5, std::nullopt);
    // The cursor is at (24, 1), so columns 1-14 get background 5 with the foreground still 12.
    // Column 15 is where the cursor stops, and it keeps the blank from the scroll.
    screen.next_zone();
    EXPECT_EQ(screen.cell(24, 14), (ScreenCell{32, TextAttribute{12, 5, false}}));
    EXPECT_EQ(screen.cell(24, 15), (ScreenCell{32, red_on_blue}));

    // The border is set apart from the text colours and must outlast both the next set_colour,
    // which leaves it out, and the clear.
    screen.set_colour(std::nullopt, std::nullopt, 9);
    screen.set_colour(14, 2, std::nullopt);
    screen.clear_screen();
    for (const auto& [row, column] : {std::pair{1, 1}, {13, 40}, {25, 80}})
        EXPECT_EQ(screen.cell(row, column), (ScreenCell{32, TextAttribute{14, 2, false}}));
    EXPECT_EQ(screen.border_colour(), 9);
}

// One set_colour call and the state after it. An empty argument leaves its setting alone; `fails`
// marks a call that must throw, and the expected fields then describe what had been applied before
// the throw.
struct ColourStep {
    std::optional<long> foreground;
    std::optional<long> background;
    std::optional<long> border;
    bool fails;
    TextAttribute expected;
    std::optional<int> expected_border;
};

// Foregrounds run from 0 to 31, where 16-31 mean 0-15 with blink: 20 gives 4 blinking. Backgrounds
// run from 0 to 15 and are stored modulo 8, so 12 gives 4; the border keeps 0-15 as given.
// Arguments are checked and applied one at a time, foreground, background, border, so an error
// leaves the earlier ones in force.
TEST(TextScreen, SetColourAppliesArgumentsInOrder) {
    const std::nullopt_t none = std::nullopt;
    // One sequence of calls on one screen; each row's expectation is the
    // state after that call.
    const ColourStep steps[] = {
        {31, none, none, false, {15, 0, true}, none},   // bright white blinking
        {none, 3, none, false, {15, 3, true}, none},    // background only keeps the blink
        {none, 12, none, false, {15, 4, true}, none},   // 8-15 as 0-7
        {15, none, none, false, {15, 4, false}, none},  // 15 stops the blink
        {20, 0, 0, false, {4, 0, true}, 0},
        {32, 0, 0, true, {4, 0, true}, 0},     // bad foreground: nothing changes
        {15, 16, 0, true, {15, 0, false}, 0},  // foreground applied, then the failure
        {7, 1, 16, true, {7, 1, false}, 0},    // two applied before the bad border
        {-1, none, none, true, {7, 1, false}, 0},
        {none, -1, none, true, {7, 1, false}, 0},
        {none, none, -1, true, {7, 1, false}, 0},
        {0, 15, 15, false, {0, 7, false}, 15},
        {16, none, none, false, {0, 7, true}, 15},
        {none, none, none, false, {0, 7, true}, 15},
    };
    Screen screen;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // A wrong step spoils the expectations of those after it, so the first step named in a
        // failure is the one to look at.
        SCOPED_TRACE("step " + std::to_string(i));
        const auto& step = steps[i];
        if (step.fails) {
            try {
                screen.set_colour(step.foreground, step.background, step.border);
                // ADD_FAILURE records the missing error without leaving the test, so the state is
                // still compared below.
                ADD_FAILURE() << "no error";
            } catch (const RunTimeError& error) {
                EXPECT_EQ(error.number(), error::illegal_argument);
            }
        } else {
            screen.set_colour(step.foreground, step.background, step.border);
        }
        EXPECT_EQ(screen.current_attribute(), step.expected);
        EXPECT_EQ(screen.border_colour(), step.expected_border);
    }
}

// The attribute is stored with each cell at the time of writing. Stopping the blink changes what
// comes next and leaves "A" blinking.
TEST(TextScreen, CharactersTakeTheAttributeOfTheirWrite) {
    Screen screen;
    screen.set_colour(31, 0, 0);
    screen.write_chars("A");
    screen.set_colour(15, std::nullopt, std::nullopt);
    screen.write_chars("B");
    EXPECT_EQ(screen.cell(1, 1), (ScreenCell{'A', TextAttribute{15, 0, true}}));
    EXPECT_EQ(screen.cell(1, 2), (ScreenCell{'B', TextAttribute{15, 0, false}}));
}

// Rows 1-25 and columns 1-80 are accepted. Pairs such as (5, 81) have a good row and a bad column,
// so they would show a move that sets the row before it has checked the column.
TEST(TextScreen, MoveCursorValidatesBothBeforeMoving) {
    Screen screen;
    screen.move_cursor(25, 80);
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_column(), 80);

    struct Position {
        long row, column;
    };
    const Position bad[] = {{26, 1}, {0, 5},   {5, 0},   {5, 81},
                            {0, 0},  {-1, 81}, {1, -80}, {100000, 1}};
    // The second pass repeats the bad moves with a scroll due. A move that succeeds cancels it,
    // but one that throws must leave it due along with the cursor.
    for (const bool pending : {false, true}) {
        if (pending) {
            screen.move_cursor(24, 1);
            screen.write_chars(x80);
        } else {
            screen.move_cursor(7, 9);
        }
        const int row = screen.cursor_row();
        const int column = screen.cursor_column();
        for (const auto& [bad_row, bad_column] : bad) {
            SCOPED_TRACE(std::to_string(bad_row) + "," + std::to_string(bad_column));
            try {
                screen.move_cursor(bad_row, bad_column);
                ADD_FAILURE() << "no error";
            } catch (const RunTimeError& error) {
                EXPECT_EQ(error.number(), error::illegal_argument);
            }
            EXPECT_EQ(screen.cursor_row(), row);
            EXPECT_EQ(screen.cursor_column(), column);
            EXPECT_EQ(screen.wrap_pending(), pending);
        }
    }
}

// `here` is taken on an earlier line than the calls, so a match shows that the error reports the
// place passed in and not the line of the call.
TEST(TextScreen, ErrorsCarryTheCallersPlace) {
    Screen screen;
    const auto here = std::source_location::current();
    try {
        screen.move_cursor(0, 1, here);
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.location(), program_location(here));
    }
    try {
        // The count -1 is the bad argument here. repeat_char needs no screen but has to pass the
        // caller's place on in the same way.
        repeat_char(-1, 32, here);
        FAIL() << "no error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.location(), program_location(here));
    }
}

}  // namespace
}  // namespace tamborix
