// The terminal console as a user meets it: the demo program on a
// pseudo-terminal, its output read back through a terminal emulator.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <string>
#include <variant>
#include <vector>

#include "e2e/terminal_harness.h"

namespace tamborix::e2e {
namespace {

// The build supplies the program's path as a string literal. It is defined ahead of the parameter
// lists further down, which copy it into their launch options.
const std::string demo = TAMBORIX_CONSOLE_DEMO;

// The demo under a shell that records the terminal modes before and after.
struct WrappedDemo {
    // Must stay declared first: members are initialised in declaration order, and both file paths
    // below are built from it.
    TemporaryDirectory directory;
    std::string before = directory.file("modes-before");
    std::string after = directory.file("modes-after");

    LaunchOptions options(const std::string& scenario,
                          const std::string& terminal = "xterm-256color") {
        // After the script, "sh" fills $0, so the files are $1 and $4 and the demo with its
        // scenario $2 and $3. The demo's status is saved at once, because the second stty would
        // replace $?; the shell then exits with it. A demo killed by a signal n shows up as 128 +
        // n.
        return LaunchOptions(
                   {"/bin/sh", "-c",
                    "stty -g > \"$1\"; \"$2\" \"$3\"; status=$?; stty -g > \"$4\"; exit $status",
                    "sh", before, demo, scenario, after})
            .with_terminal(terminal);
    }
};

// After the end: the terminal modes as they were, the cursor shown where the
// program left it, cursor keys back in their normal mode.
void expect_handed_back(TerminalSession& s, const WrappedDemo& w, EmulatorCursor cursor) {
    // Call this only after wait_for_exit, since the shell writes the second file once the demo has
    // ended. stty -g prints all modes as one string, so equal text means equal modes.
    EXPECT_EQ(read_file(w.after), read_file(w.before));
    EXPECT_EQ(s.cursor(), cursor);
    // encode gives the bytes without sending them, so it works although the program is gone. In
    // application mode the Up key would give ESC O A instead. The cast is needed because encode
    // swaps the output function for a moment and so is not const.
    EXPECT_EQ(const_cast<TerminalEmulator&>(s.screen()).encode(Key::Up), "\x1b[A");
}

// Columns count from 1 and row_codes holds one byte per cell, so column c is at index c - 1:
// column 1 with length 5 takes indexes 0 to 4. Near the right edge substr returns fewer
// characters.
std::string row_from(const TerminalSession& s, int row, int column, std::size_t length) {
    return s.row_codes(row).substr(static_cast<std::size_t>(column - 1), length);
}

// The parameter is the terminal type the demo is started with.
class Colours : public ::testing::TestWithParam<const char*> {};

// The same checks run twice, on the live screen and after the program has ended, so they also
// prove that the end neither clears nor recolours what was drawn.
TEST_P(Colours, ColoursAndBlinkReachTheCellsAndStayAfterTheEnd) {
    WrappedDemo w;
    TerminalSession s(w.options("colours", GetParam()));
    ASSERT_TRUE(s.wait_for_text(24, "READY"));
    EXPECT_FALSE(s.cursor().visible);
    // The terminal's blink only after the end; while running the program
    // blinks by itself.
    auto check = [&](bool ended) {
        for (int fg = 0; fg < 16; ++fg) {
            // The labels are four cells wide and start with F, so the digit checked is at columns
            // 2, 6 and so on up to 62. For 10 to 15 that cell holds the first digit: foreground 12
            // is at column 50 and reads "1".
            const auto cell = s.cell(1, 2 + 4 * fg);
            EXPECT_EQ(cell.text, std::to_string(fg).substr(0, 1));
            // The colours are optionals, so a cell left in the terminal's default colour gives
            // nullopt and fails here, even if it would look the same on a real screen.
            EXPECT_EQ(cell.pc_foreground(), fg) << "foreground " << fg;
            EXPECT_EQ(cell.pc_background(), 0);
            EXPECT_FALSE(cell.blink);
        }
        // Just the eight dark colours serve as backgrounds, in blocks starting at columns 1, 5 and
        // so on up to 29, with bright white text.
        for (int bg = 0; bg < 8; ++bg) {
            EXPECT_EQ(s.cell(2, 1 + 4 * bg).pc_background(), bg) << "background " << bg;
            EXPECT_EQ(s.cell(2, 1 + 4 * bg).pc_foreground(), 15);
        }
        EXPECT_EQ(row_from(s, 3, 1, 5), "BLINK");
        EXPECT_EQ(s.cell(3, 10).pc_background(), 1);
        if (ended) {
            EXPECT_TRUE(s.cell(3, 1).blink);
            EXPECT_EQ(s.cell(3, 1).pc_foreground(), 15);
            // A background change alone keeps the blink.
            EXPECT_TRUE(s.cell(3, 10).blink);
            EXPECT_EQ(s.cell(3, 10).pc_foreground(), 15);
        } else {
            // An empty string is the passing result. A single look at the cell would not do here,
            // as its appearance changes while the program blinks it.
            EXPECT_EQ(s.wait_for_blinking(3, 1, 15), "");
            EXPECT_EQ(s.wait_for_blinking(3, 10, 15), "");
        }
        // Further right on the same row the text is steady in both phases, so the blink must not
        // leak past the text it was set for.
        EXPECT_FALSE(s.cell(3, 30).blink);
        EXPECT_EQ(s.cell(3, 30).pc_foreground(), 15);
    };
    check(false);
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    check(true);
    // Below the lowest row the program wrote on.
    expect_handed_back(s, w, {25, 1, true});
}

// GoogleTest allows only letters, digits and underscores in parameter names, so "xterm-256color"
// becomes "xterm_256color".
INSTANTIATE_TEST_SUITE_P(Terminals, Colours, ::testing::Values("xterm-256color", "linux", "screen"),
                         [](const auto& test_case) {
                             std::string name = test_case.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(Screen, ScrollOfRows1To24KeepsRow25) {
    WrappedDemo w;
    TerminalSession s(w.options("scroll"));
    ASSERT_TRUE(s.wait_for_text(24, "READY"));
    for (int row = 1; row <= 21; ++row) {
        EXPECT_EQ(row_from(s, row, 1, 8), ("line " + std::to_string(row + 3) + "   ").substr(0, 8));
    }
    // The rows freed by the scroll must be blank over their whole width.
    EXPECT_EQ(s.row_codes(22), std::string(80, ' '));
    EXPECT_EQ(s.row_codes(23), std::string(80, ' '));
    EXPECT_EQ(row_from(s, 25, 1, 7), "FOOTER ");
    EXPECT_EQ(s.cell(25, 1).pc_foreground(), 14);
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // Row 25 was written on: the terminal scrolls up one row for the shell.
    EXPECT_EQ(row_from(s, 24, 1, 7), "FOOTER ");
    EXPECT_EQ(row_from(s, 20, 1, 8), "line 24 ");
    EXPECT_EQ(s.row_codes(25), std::string(80, ' '));
    expect_handed_back(s, w, {25, 1, true});
}

TEST(Screen, ItemsWrapAndMoveAtColumn80) {
    WrappedDemo w;
    TerminalSession s(w.options("wraps"));
    ASSERT_TRUE(s.wait_for_text(25, "READY"));
    const std::string dots(80, '.');
    // Each expected row is a full 80 cells, so a stray character anywhere fails. Dots stand where
    // no item's letters landed. The D item shows the wrap: it starts at column 4, puts 77 letters
    // on row 6 and its other 23 at the start of row 7, 100 in all.
    const std::vector<std::pair<int, std::string>> rows = {
        {3, std::string(61, '.') + std::string(19, 'B')},
        {4, dots},
        {5, std::string(20, 'C') + std::string(60, '.')},
        {6, "..." + std::string(77, 'D')},
        {7, std::string(23, 'D') + std::string(57, '.')},
        {10, std::string(80, 'A')},
        {11, dots},
        {12, "after A" + std::string(73, '.')},
        {21, dots},
        {22, std::string(80, 'E')},
        {23, std::string(80, ' ')},
        {24, std::string(80, ' ')},
        {25, "READY" + std::string(75, '.')},
    };
    for (const auto& [row, text] : rows) EXPECT_EQ(s.row_codes(row), text) << "row " << row;
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // Scrolled up one row below the kept screen, which row 25 ended.
    for (const auto& [row, text] : rows) EXPECT_EQ(s.row_codes(row - 1), text) << "row " << row;
    EXPECT_EQ(s.row_codes(25), std::string(80, ' '));
    EXPECT_EQ(s.cursor(), (EmulatorCursor{25, 1, true}));
}

TEST(Screen, ControlCodesShowAsGlyphs) {
    TerminalSession s({demo, "glyphs"});
    ASSERT_TRUE(s.wait_for_text(25, "READY"));
    std::string controls = " ";  // code 0 shows as a blank
    // The expected text has 33 cells: the blank for code 0, codes 1 to 31, then 127.
    for (int code = 1; code < 32; ++code) controls += static_cast<char>(code);
    controls += '\x7f';
    EXPECT_EQ(row_from(s, 2, 1, 33), controls);
    EXPECT_EQ(row_from(s, 3, 1, 8), "\xc9\xcd\xbb\xba\xc8\xbc\xc4*");
    // row_codes goes through the test's glyph table, so this one cell is also compared by its
    // character: code 0xC9 is the double-line corner U+2554.
    EXPECT_EQ(s.cell(3, 1).text, "\u2554");
    // Sent raw, these bytes would ring the bell, move the cursor and clear the screen. All of them
    // must instead take one cell each, so the text reads back byte for byte with its length
    // unchanged.
    const std::string text = "bell\x07 cr\r lf\n esc\x1b[2J end";
    EXPECT_EQ(row_from(s, 4, 1, text.size()), text);
    EXPECT_EQ(s.screen().bells(), 0);
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

// Read back through the test terminal's own code page table: every code
// comes back as itself, but 0 and 255, which show as blanks.
TEST(Screen, EveryCodeShowsAsItsCodePageGlyph) {
    TerminalSession s({demo, "all_codes"});
    ASSERT_TRUE(s.wait_for_text(25, "READY"));
    for (int row = 0; row < 4; ++row) {
        // The 256 codes fill rows 2 to 5, 64 to a row. Code 200 is 3 * 64 + 8, so it is on row 5
        // at column 9.
        const std::string shown = row_from(s, row + 2, 1, 64);
        for (int i = 0; i < 64; ++i) {
            const int code = row * 64 + i;
            const int expected = code == 0 || code == 255 ? ' ' : code;
            // Without the cast, codes from 128 up would compare as negative numbers where char is
            // signed.
            EXPECT_EQ(static_cast<unsigned char>(shown[static_cast<std::size_t>(i)]), expected)
                << "code " << code << " shows as '" << s.cell(row + 2, i + 1).text << "'";
        }
    }
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Screen, EscapeSequencesInTextDoNotReachTheTerminal) {
    TerminalSession s({demo, "title"});
    ASSERT_TRUE(s.wait_for_text(25, "READY"));
    // Both ways of ending a title sequence are covered, the bell byte here and ESC with a
    // backslash on the next row. Each control byte takes one cell, which makes 10 and 11 cells.
    EXPECT_EQ(row_from(s, 5, 1, 10), "\x1b]0;title\x07");
    EXPECT_EQ(row_from(s, 6, 1, 11), "\x1b]2;other\x1b\\");
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(s.screen().title_changes(), 0);
    EXPECT_EQ(s.screen().bells(), 0);
    // The raw output is searched as well, since a sequence the emulator ignored would leave its
    // counters at 0. Doing this after the exit includes what the program sends while ending.
    EXPECT_EQ(s.output().find("\x1b]"), std::string::npos);
    EXPECT_EQ(s.output().find('\x07'), std::string::npos);
}

// Typing one key (or text) at a time, each time until the screen shows it.
struct Typing {
    TerminalSession& s;
    int row;
    // Only the start of the row is compared, so a step that deletes must list the blanks it
    // leaves: after Backspace on "ab", "NAME? a" would match at once, while "NAME? a " matches
    // only when the b is gone. A failed wait ends this method but not the test that called it.
    void text(const std::string& bytes, const std::string& shown) {
        s.send(bytes);
        ASSERT_TRUE(s.wait_until([&](const TerminalSession& t) {
            return t.row_codes(row).rfind(shown, 0) == 0;
        })) << "row "
            << row << " shows '" << s.row_codes(row) << "', not '" << shown << "'";
    }
    void key(Key key, const std::string& shown) {
        // The key is sent first; the empty text then adds no bytes and just does the waiting.
        s.press(key);
        text("", shown);
    }
};

TEST(LineEntry, EditsAndGivesTheFirstItem) {
    WrappedDemo w;
    TerminalSession s(w.options("line"));
    ASSERT_TRUE(s.wait_for_text(1, "NAME? "));
    // The prompt takes six cells, so typing starts in column 7, with the cursor shown for the
    // entry.
    EXPECT_EQ(s.cursor(), (EmulatorCursor{1, 7, true}));

    struct Case {
        // Each step pairs an input, either text or a key, with the start of the row it must lead
        // to.
        std::vector<std::pair<std::variant<std::string, Key>, std::string>> steps;
        std::string result;
    };
    const std::string prompt = "NAME? ";
    // Escape empties the entry and Left deletes like Backspace. A comma ends the first item and
    // blanks before it are dropped, unless quotes hold the text together. Code 3 is entered as an
    // ordinary character; its literal is split because "\x03b" would be read as the single code
    // 0x3B. The last case presses Enter on an empty entry.
    const std::vector<Case> cases = {
        {{{"abc", prompt + "abc"}, {Key::Escape, prompt + "    "}, {"x", prompt + "x"}}, "[x]"},
        {{{"ab", prompt + "ab"}, {Key::Backspace, prompt + "a "}, {"c", prompt + "ac"}}, "[ac]"},
        {{{"ab", prompt + "ab"}, {Key::Left, prompt + "a "}}, "[a]"},
        {{{"  Smith, John", prompt + "  Smith, John"}}, "[Smith]"},
        {{{"\"Smith, John\"", prompt + "\"Smith, John\""}}, "[Smith, John]"},
        {{{"a\x03"
           "b",
           prompt + "a\x03"
                    "b"}},
         "[a\x03"
         "b]"},
        {{{"", prompt}}, "[]"},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Typing typing{s, row};
        for (const auto& [input, shown] : c.steps) {
            if (const auto* text = std::get_if<std::string>(&input)) {
                typing.text(*text, shown);
            } else {
                typing.key(std::get<Key>(input), shown);
            }
        }
        s.press(Key::Enter);
        ASSERT_TRUE(s.wait_for_text(row + 1, c.result)) << s.row_codes(row + 1);
        EXPECT_EQ(row_from(s, row + 1, 1, c.result.size() + 1), c.result + " ");
        // Each case uses two rows, the entry and the bracketed result, so the seven cases end with
        // row at 15.
        row += 2;
    }
    // The unprompted entry stays on its row behind the typed text.
    ASSERT_TRUE(s.wait_for_text(row, "? "));
    Typing{s, row}.text("zz", "? zz");
    s.press(Key::Enter);
    // The result follows the typed text on the same row, whereas the prompted entries put theirs
    // on the next one.
    ASSERT_TRUE(s.wait_for_text(row, "? zz|zz"));
    ASSERT_TRUE(s.wait_for_text(row + 1, "DONE"));
    EXPECT_FALSE(s.cursor().visible);
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // DONE is on row + 1, so the cursor is handed back one row further down.
    expect_handed_back(s, w, {row + 2, 1, true});
}

TEST(Keys, KeysArriveWithTheirCodesAndTheBreakKeyEnds) {
    WrappedDemo w;
    TerminalSession s(w.options("keys"));
    ASSERT_TRUE(s.wait_for_text(1, "KEYS"));
    struct Case {
        std::variant<std::string, Key> input;
        std::string codes;
    };
    // Keys without a character arrive as 0 and a second number. Codes 3 and 19 must arrive as
    // keys, which they do only if the terminal neither interrupts on the first nor pauses output
    // on the second. The two UTF-8 bytes of the accented e become one key, its code page 437 value
    // 130.
    const Case cases[] = {
        {"a", "97"},           {Key::F1, "0;59"},  {Key::F10, "0;68"},    {Key::Up, "0;72"},
        {Key::Home, "0;71"},   {Key::End, "0;79"}, {Key::Delete, "0;83"}, {Key::Enter, "13"},
        {Key::Backspace, "8"}, {"\x03", "3"},      {"\x13", "19"},        {"\xc3\xa9", "130"},
    };
    int row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes);
        if (const auto* text = std::get_if<std::string>(&c.input)) {
            s.send(*text);
        } else {
            s.press(std::get<Key>(c.input));
        }
        // The blank behind the number closes it, so "13" cannot be satisfied by "130".
        ASSERT_TRUE(s.wait_for_text(row, c.codes + " ")) << s.row_codes(row);
        ++row;
    }
    // At a key poll the break request takes effect with the next key, which
    // is discarded.
    s.send(
        "\x1c"
        "z");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // Had the z been delivered as a key, its code would stand on this row.
    EXPECT_EQ(s.row_codes(row), std::string(80, ' '));
    EXPECT_EQ(row_from(s, 1, 1, 4), "KEYS");
    expect_handed_back(s, w, {row, 1, true});
}

TEST(Keys, BreakKeyEndsALineEntryWithoutItsText) {
    WrappedDemo w;
    TerminalSession s(w.options("line"));
    ASSERT_TRUE(s.wait_for_text(1, "NAME? "));
    // Waiting for the echo makes sure the program has already taken these keys when the break key
    // arrives on its own.
    Typing{s, 1}.text("abc", "NAME? abc");
    s.send("\x1c");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // Row 2 is where the result in brackets would have been printed.
    EXPECT_EQ(s.row_codes(2), std::string(80, ' '));
    expect_handed_back(s, w, {2, 1, true});
}

// Keys and the break key read together: the keys are dropped, not entered
// first, even though entry takes waiting keys without reading again.
TEST(Keys, BreakKeyReadWithKeysEndsTheEntryWithoutThem) {
    WrappedDemo w;
    TerminalSession s(w.options("line"));
    ASSERT_TRUE(s.wait_for_text(1, "NAME? "));
    // One send puts the break key right behind the letters, with no wait for an echo in between.
    s.send("abc\x1c");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // Not even the echo of the letters may appear: the prompt's 6 cells and 74 blanks make up the
    // whole row.
    EXPECT_EQ(s.row_codes(1), "NAME? " + std::string(74, ' '));
}

TEST(Keys, BreakKeyEndsAtTheNextPrintedItem) {
    WrappedDemo w;
    TerminalSession s(w.options("count"));
    ASSERT_TRUE(s.wait_for_text(11, "COUNTING"));
    s.send("\x1c");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(read_file(w.after), read_file(w.before));
    // How far the count gets before the break is a matter of timing, so the cursor is checked for
    // being visible and not for its position.
    EXPECT_TRUE(s.cursor().visible);
}

TEST(Pictures, OperationsOfOnePictureReachTheTerminalTogetherAndAWaitShowsThem) {
    TerminalSession s({demo, "picture"});
    // The second picture waits for a key: what it drew so far is shown.
    ASSERT_TRUE(s.wait_for_text(4, "THREE"));
    EXPECT_EQ(s.row_codes(5).find("FOUR"), std::string::npos);
    // The first picture was drawn around the mark INSIDE and ended before
    // the mark AFTER: all of it is sent between the two.
    const std::string& out = s.output();
    // Positions in the raw output give the order of sending, which the finished screen cannot
    // show. A mark that is not found gives npos, the largest value, so a missing INSIDE makes the
    // checks that the texts come after it fail.
    const auto inside = out.find("INSIDE"), after = out.find("AFTER");
    ASSERT_NE(after, std::string::npos);
    EXPECT_LT(out.find("BEFORE"), inside);
    for (const char* text : {"ONE", "TWO"}) {
        SCOPED_TRACE(text);
        const auto at = out.find(text);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, inside);
        EXPECT_LT(at, after);
    }
    // This key answers the wait inside the second picture; the later one ends the program.
    s.send("x");
    ASSERT_TRUE(s.wait_for_text(24, "READY"));
    EXPECT_NE(s.row_codes(2).find("ONE"), std::string::npos);
    EXPECT_NE(s.row_codes(3).find("TWO"), std::string::npos);
    EXPECT_NE(s.row_codes(5).find("FOUR"), std::string::npos);
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(Ends, StandardErrorIsSilentWhileTheConsoleIsHeld) {
    TerminalSession s({demo, "noise"});
    ASSERT_TRUE(s.wait_for_text(25, "READY"));
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // The whole output is searched, not the screen, so text that was sent and then drawn over
    // would be found too. The second check shows that standard error works again once the console
    // is released.
    EXPECT_EQ(s.output().find("NOISE WHILE HELD"), std::string::npos);
    EXPECT_NE(s.output().find("NOISE AFTER"), std::string::npos);
}

TEST(Ends, RunTimeErrorIsReportedAndTheScreenKept) {
    WrappedDemo w;
    TerminalSession s(w.options("error"));
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(row_from(s, 1, 1, 12), "BEFORE ERROR");
    const std::string report = s.row_codes(2);
    ASSERT_EQ(report.rfind("Error 5 at pgm-ctr: ", 0), 0u) << report;
    const std::size_t length = report.find_last_not_of(' ') + 1;
    EXPECT_EQ(s.cell(2, 1).pc_foreground(), 7);
    EXPECT_EQ(s.cell(2, 1).pc_background(), 0);
    // The fixed start "Error 5 at pgm-ctr: " is 20 characters long, so a greater length means that
    // something follows it.
    EXPECT_GT(length, 20u);
    expect_handed_back(s, w, {3, 1, true});
}

TEST(Ends, UnexpectedExceptionStillHandsTheTerminalBack) {
    WrappedDemo w;
    TerminalSession s(w.options("exception"));
    // The failure status must come through the shell unchanged, along with the restored terminal.
    EXPECT_EQ(s.wait_for_exit(), 70);
    EXPECT_EQ(row_from(s, 1, 1, 16), "BEFORE EXCEPTION");
    expect_handed_back(s, w, {2, 1, true});
}

struct SignalCase {
    const char* scenario;
    int signal_number;
};

// GoogleTest finds this through the type's namespace. Without it a failing case would be shown as
// raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.scenario << " " << c.signal_number;
}

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, TerminationSignalWhileWaitingHandsTheTerminalBack) {
    const SignalCase& c = GetParam();
    WrappedDemo w;
    TerminalSession s(w.options(c.scenario));
    ASSERT_TRUE(s.wait_for_text(1, "WAITING "));
    const std::string line = s.row_codes(1);
    // The demo prints its own process id behind the 8 characters of "WAITING ", and stoi stops at
    // the blanks after the digits. The id has to come from the screen because the session's own
    // child is the shell, which must survive the signal to record the modes.
    const pid_t pid = std::stoi(line.substr(8));
    // In this scenario the signal must arrive during the line entry, so its prompt has to be up
    // first.
    if (std::string(c.scenario) == "wait-line") {
        ASSERT_TRUE(s.wait_for_text(2, "WAIT? "));
    }
    ::kill(pid, c.signal_number);
    // SIGTERM is 15, for example, which gives 143.
    EXPECT_EQ(s.wait_for_exit(), 128 + c.signal_number);
    EXPECT_EQ(row_from(s, 1, 1, 8), "WAITING ");
    EXPECT_EQ(read_file(w.after), read_file(w.before));
    EXPECT_TRUE(s.cursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Ends, Signals,
                         ::testing::Values(SignalCase{"wait-poll", SIGTERM},
                                           SignalCase{"wait-poll", SIGHUP},
                                           SignalCase{"wait-poll", SIGINT},
                                           SignalCase{"wait-line", SIGTERM}),
                         [](const auto& test_case) {
                             std::string name = test_case.param.scenario;
                             // Both scenario names have their hyphen at index 4, and test names
                             // may not contain one. The number keeps the names apart: "wait-poll"
                             // with SIGTERM becomes "wait_poll_15".
                             name[4] = '_';
                             return name + "_" + std::to_string(test_case.param.signal_number);
                         });

TEST(Ends, TerminalGoingAwayEndsTheProgramAsAHangUp) {
    TerminalSession s({demo, "wait-poll"});
    ASSERT_TRUE(s.wait_for_text(1, "WAITING "));
    s.hang_up();
    // The demo runs without the shell here, and with the terminal gone there are no modes left to
    // compare.
    EXPECT_EQ(s.wait_for_exit(), 128 + SIGHUP);
}

TEST(Window, TooSmallWhileRunningShowsANoticeThenEverythingAgain) {
    TerminalSession s({demo, "colours"});
    ASSERT_TRUE(s.wait_for_text(24, "READY"));
    // The arguments are rows, then columns, while the notice names the needed size the other way
    // round, as 80x25.
    s.resize(20, 70);
    ASSERT_TRUE(s.wait_for_text(1, "80x25"));
    EXPECT_EQ(s.row_codes(3).find("BLINK"), std::string::npos);
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_for_text(24, "READY"));
    // The picture must come back without a key being pressed, and with it the blinking and the
    // background colours.
    EXPECT_EQ(row_from(s, 1, 1, 6), "F0  F1");
    EXPECT_EQ(s.wait_for_blinking(3, 1, 15), "");
    EXPECT_EQ(s.cell(2, 5).pc_background(), 1);
    s.send("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
}

struct UnavailableCase {
    const char* name;
    LaunchOptions options;
    const char* message;
};

TEST(Harness, EnvironmentDirectoryAndSizeReachTheProgram) {
    TemporaryDirectory directory;
    TerminalSession s(LaunchOptions({"/bin/sh", "-c",
                                     "printf '%s %s %s %s' \"$GREETING\" \"$TERM\" "
                                     "\"$(pwd)\" \"$(stty size)\"; printf 'x' > file"})
                          .with_environment("GREETING", "hello")
                          .with_terminal("linux")
                          .in_directory(directory.path())
                          .with_size(30, 100));
    EXPECT_EQ(s.wait_for_exit(), 0);
    // stty prints rows before columns. The text is read from row 1 alone, so the directory's path
    // has to fit in the 81 cells that the rest leaves of the 100.
    const std::string expected = "hello linux " + directory.path() + " 30 100";
    EXPECT_EQ(s.row_codes(1).substr(0, expected.size()), expected);
    // The file was written under a relative name, so finding it here proves the working directory.
    EXPECT_EQ(read_file(directory.file("file")), "x");
}

void PrintTo(const UnavailableCase& c, std::ostream* os) {
    *os << c.name;
}

class Unavailable : public ::testing::TestWithParam<UnavailableCase> {};

TEST_P(Unavailable, EndsWithAMessageAndDrawsNothing) {
    const UnavailableCase& c = GetParam();
    TerminalSession s(c.options);
    const auto status = s.wait_for_exit();
    // The status is an optional: stop here if the program did not end, before it is read below.
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_NE(s.output().find(c.message), std::string::npos) << s.output();
    // No escape byte at all may be sent, so the terminal is refused before any setup or drawing
    // starts.
    EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << s.output();
}

// In the shell cases the demo's path fills $0, and exec puts the demo in the shell's place, so the
// status seen is its own. With standard output sent to /dev/null, the message can reach the
// terminal only by another way, such as standard error.
INSTANTIATE_TEST_SUITE_P(
    Start, Unavailable,
    ::testing::Values(UnavailableCase{"window_too_small",
                                      LaunchOptions({demo, "colours"}).with_size(20, 70), "70x20"},
                      UnavailableCase{"input_not_a_terminal",
                                      {"/bin/sh", "-c", "exec \"$0\" colours < /dev/null", demo},
                                      "standard input is not a terminal"},
                      UnavailableCase{"output_not_a_terminal",
                                      {"/bin/sh", "-c", "exec \"$0\" colours > /dev/null", demo},
                                      "standard output is not a terminal"},
                      UnavailableCase{
                          "unknown_terminal_type",
                          LaunchOptions({demo, "colours"}).with_terminal("no-such-terminal"),
                          "no-such-terminal"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace tamborix::e2e
