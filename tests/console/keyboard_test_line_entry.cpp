/*
 * Drives a LineEntry with key events and checks what it stores, what it echoes and where it leaves
 * the cursor. An entry writes its prompt and "? " on the screen when it is constructed, so a test
 * places the cursor first and then feeds keys; feed returns true once Enter ends the line. The
 * bytes kept in line() and the cells on the screen have to stay in step through erasing, wrapping
 * and scrolling. The last test checks first_item alone, the rule that takes one item out of a
 * typed line.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/line_entry.h"

namespace tamborix {
namespace {

const KeyEvent enter{KeyEvent::Kind::Character, 13};
const KeyEvent backspace{KeyEvent::Kind::Character, 8};
const KeyEvent escape{KeyEvent::Kind::Character, 27};
const KeyEvent left{KeyEvent::Kind::Extended, 75};
const KeyEvent right{KeyEvent::Kind::Extended, 77};

// Feeds text as character keys and expects none of them to end the entry, so a byte 13 in the text
// would trip the assertion. ASSERT_FALSE leaves only this helper; the calling test goes on.
void type(LineEntry& entry, std::string_view text) {
    for (const char c : text) {
        // The cast keeps bytes above 127 as their codes: \xff becomes 255 even where char is
        // signed.
        const KeyEvent key{KeyEvent::Kind::Character, static_cast<std::uint8_t>(c)};
        ASSERT_FALSE(entry.feed(key));
    }
}

std::string blanks(std::size_t count) {
    return std::string(count, ' ');
}

class LineEntryTest : public testing::Test {
  protected:
    void expect_cursor(int row, int column) {
        EXPECT_EQ(screen.cursor_row(), row);
        EXPECT_EQ(screen.cursor_column(), column);
    }

    TextScreen screen;
};

TEST_F(LineEntryTest, EnterAtOnceGivesTheEmptyString) {
    LineEntry entry(screen, std::nullopt);
    EXPECT_EQ(screen.row_text(1), "? " + blanks(78));
    expect_cursor(1, 3);
    EXPECT_TRUE(entry.feed(enter));
    EXPECT_EQ(entry.line(), "");
    EXPECT_EQ(entry.result(), BasicString(""));
    // Enter is not echoed; the line end is the caller's.
    expect_cursor(1, 3);
}

TEST_F(LineEntryTest, EscapeErasesEverythingTypedSoFar) {
    LineEntry entry(screen, BasicString("SELECT MONTH (1-12): "));
    type(entry, "abc");
    ASSERT_FALSE(entry.feed(escape));
    type(entry, "x");
    EXPECT_TRUE(entry.feed(enter));
    EXPECT_EQ(entry.result(), BasicString("x"));
    // Typing "x" covers only the old "a", so the blanks after it show that Escape cleared the
    // cells of "b" and "c" too.
    EXPECT_EQ(screen.row_text(1), "SELECT MONTH (1-12): ? x" + blanks(56));
}

TEST_F(LineEntryTest, BackspaceAndLeftEraseTheLastByte) {
    for (const KeyEvent& erase : {backspace, left}) {
        // The fixture's screen would still hold the first pass's prompt, so each erasing key gets
        // its own.
        TextScreen fresh;
        LineEntry entry(fresh, std::nullopt);
        type(entry, "ab");
        entry.feed(erase);
        EXPECT_EQ(entry.line(), "a");
        EXPECT_EQ(fresh.row_text(1), "? a" + blanks(77));
        EXPECT_EQ(fresh.cursor_column(), 4);  // on the blanked cell
        type(entry, "c");
        EXPECT_EQ(entry.line(), "ac");
        EXPECT_EQ(fresh.row_text(1), "? ac" + blanks(76));
    }
}

TEST_F(LineEntryTest, ErasingAnEmptyEntryLeavesThePromptAlone) {
    screen.move_cursor(5, 10);
    LineEntry entry(screen, BasicString("DATE TO REMEMBER: (MM/DD) "));
    const std::string before = screen.row_text(5);
    for (const KeyEvent& key : {escape, backspace, left, backspace}) {
        EXPECT_FALSE(entry.feed(key));
        EXPECT_EQ(screen.row_text(5), before);
        // The prompt's 26 characters and "? " fill columns 10-37. Typing would begin at column 38,
        // and no erasing key may go left of it.
        expect_cursor(5, 38);
        EXPECT_EQ(entry.line(), "");
    }
}

TEST_F(LineEntryTest, EscapeReturnsAcrossRowsToWhereTypingBegan) {
    LineEntry entry(screen, BasicString("SELECT MONTH (1-12): "));
    // Prompt and "? " take 23 cells, so 57 of the 60 bytes fill columns 24-80 and three go on to
    // row 2. Escape has to blank both parts.
    type(entry, std::string(60, 'm'));
    expect_cursor(2, 4);
    entry.feed(escape);
    expect_cursor(1, 24);
    EXPECT_EQ(screen.row_text(1), "SELECT MONTH (1-12): ? " + blanks(57));
    EXPECT_EQ(screen.row_text(2), blanks(80));
}

TEST_F(LineEntryTest, OtherKeysAreStoredAndShownAsTheirCodes) {
    LineEntry entry(screen, std::nullopt);
    type(entry, "a\x03\t\x07\xff");
    entry.feed(right);
    entry.feed({KeyEvent::Kind::Extended, 59});  // F1
    entry.feed({KeyEvent::Kind::Break, 0});      // never stored
    type(entry, "b");
    // The length is given because the string holds zero bytes: Right and F1 are each stored as one
    // 0, and a plain literal would end at the first. Break adds neither a byte nor a cell.
    const std::string typed("a\x03\t\x07\xff\0\0b", 8);
    EXPECT_EQ(entry.line(), typed);
    EXPECT_EQ(screen.row_text(1).substr(2, 8), typed);
    EXPECT_EQ(screen.cell(1, 8).code, 0);
    EXPECT_EQ(entry.result(), BasicString(typed));
    expect_cursor(1, 11);
}

TEST_F(LineEntryTest, KeepsAtMost255Bytes) {
    LineEntry entry(screen, std::nullopt);
    type(entry, std::string(255, 'x'));
    // "? " and 255 bytes fill 257 cells: rows 1-3 and 17 cells of row 4.
    expect_cursor(4, 18);
    // Bytes past the limit are neither stored nor echoed, and feed still returns false for them.
    type(entry, "yz");
    EXPECT_EQ(entry.line(), std::string(255, 'x'));
    EXPECT_EQ(screen.row_text(4), std::string(17, 'x') + blanks(63));
    expect_cursor(4, 18);
    // Editing still works at the limit.
    entry.feed(backspace);
    type(entry, "y");
    EXPECT_EQ(entry.line(), std::string(254, 'x') + "y");
    EXPECT_TRUE(entry.feed(enter));
}

TEST_F(LineEntryTest, DatePromptAtItsPlace) {
    screen.move_cursor(8, 7);
    LineEntry entry(screen, BasicString("DATE TO REMEMBER: (MM/DD) "));
    type(entry, "03/17");
    EXPECT_TRUE(entry.feed(enter));
    EXPECT_EQ(screen.row_text(8), blanks(6) + "DATE TO REMEMBER: (MM/DD) ? 03/17" + blanks(41));
    EXPECT_EQ(entry.result(), BasicString("03/17"));
}

TEST_F(LineEntryTest, PromptWrapsWhereItStandsInsteadOfMoving) {
    screen.move_cursor(3, 70);
    // The prompt is 20 characters and only 11 cells are left from column 70. print_text would move
    // such an item to the next row; here it is split at the edge.
    LineEntry entry(screen, BasicString("Full Name of person:"));
    EXPECT_EQ(screen.row_text(3).substr(69), "Full Name o");
    EXPECT_EQ(screen.row_text(4).substr(0, 11), "f person:? ");
    expect_cursor(4, 12);
}

TEST_F(LineEntryTest, ErasingAtThePendingWrapScrollsFirst) {
    screen.move_cursor(23, 1);
    screen.write_chars("above");
    screen.move_cursor(24, 1);
    LineEntry entry(screen, std::nullopt);
    // "? " and 77 bytes fill 79 cells, so "z" lands in the last one and the scroll stays due.
    type(entry, std::string(77, 'a') + "z");  // "z" fills column 80 of row 24
    ASSERT_TRUE(screen.wrap_pending());
    EXPECT_EQ(screen.row_text(23), "above" + blanks(75));

    // The due scroll takes the typed row up to 23 before the last cell is blanked. Without it the
    // step back from row 24, column 1 would blank the end of the row above instead.
    entry.feed(backspace);
    EXPECT_EQ(screen.row_text(22), "above" + blanks(75));
    EXPECT_EQ(screen.row_text(23), "? " + std::string(77, 'a') + " ");
    EXPECT_EQ(screen.row_text(24), blanks(80));
    expect_cursor(23, 80);
    EXPECT_FALSE(screen.wrap_pending());

    type(entry, "q");
    EXPECT_EQ(screen.row_text(23).back(), 'q');
    // Column 80 is filled again, but on row 23, so the cursor simply goes to row 24 and no scroll
    // falls due.
    expect_cursor(24, 1);
    EXPECT_EQ(entry.line(), std::string(77, 'a') + "q");
}

TEST_F(LineEntryTest, ResultIsTheFirstItemOfTheTypedLine) {
    LineEntry entry(screen, std::nullopt);
    type(entry, "  Smith, John");
    EXPECT_TRUE(entry.feed(enter));
    // line() keeps the raw bytes, leading blanks and comma included; the item is cut out only for
    // result().
    EXPECT_EQ(entry.line(), "  Smith, John");
    EXPECT_EQ(entry.result(), BasicString("Smith"));
}

// Leading blanks are skipped, then the first byte decides. After a quote the item runs to the next
// quote or the end of the line, commas included, and what follows the closing quote is dropped.
// Otherwise it runs to the first comma, keeping trailing blanks and inner quotes: "x ,y" gives "x
// ".
TEST(FirstItem, PicksTheFirstItemOfALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"  Smith, John", "Smith"},
        {"\"Smith, John\"", "Smith, John"},
        {"Smith  ", "Smith  "},
        {"\"Smith", "Smith"},
        {"\"ab\"cd", "ab"},
        {"O\"Neil", "O\"Neil"},
        {",abc", ""},
        {" Y", "Y"},
        {"   ", ""},
        {"", ""},
        {"\t\n Y,Z", "Y"},
        {"a,b,c", "a"},
        {"\"\"x", ""},
        {"\"", ""},
        {"  \" a,b \" c", " a,b "},
        {"x ,y", "x "},
        {std::string("\0a", 2),
         std::string("\0a", 2)},  // only Space, Tab and line feed are skipped
        {"\r x", "\r x"},
    };
    for (const auto& [line, item] : cases) {
        EXPECT_EQ(first_item(line), BasicString(item)) << testing::PrintToString(line);
    }
}

}  // namespace
}  // namespace tamborix
