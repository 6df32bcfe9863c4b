/*
 * Checks what TextScreen's change journal reports between one take and the next. The table test
 * gives each case a new screen, runs its operations and compares the fields of one take. The
 * random tests hand byte strings to run_operations, which keeps a picture from the journal beside
 * the model and returns text only when something breaks. Operations count rows from 1 but the
 * dirty set counts from bit 0, so row 25 is bit 24.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/screen_test_support.h"
#include "console/text_screen.h"

namespace tamborix {
namespace {

std::bitset<25> rows_set(std::initializer_list<int> rows) {
    std::bitset<25> bits;
    for (const int row : rows) bits.set(static_cast<std::size_t>(row - 1));
    return bits;
}

// Both ends count: 1 to 24 sets bits 0 to 23 and leaves row 25 clear. A first row above the last
// gives an empty set.
std::bitset<25> rows_from_to(int first, int last) {
    std::bitset<25> bits;
    for (int row = first; row <= last; ++row) bits.set(static_cast<std::size_t>(row - 1));
    return bits;
}

struct JournalCase {
    const char* name;
    std::function<void(TextScreen&)> before;  // taken away before the operations
    std::function<void(TextScreen&)> operations;
    int scrolled_rows;
    std::bitset<25> dirty_rows;
    bool border_changed;
    bool cursor_moved;
};

TEST(TextScreenChanges, ReportWhatChangedSinceTheLastTake) {
    // Not the same as nullptr: this is a callable, so the loop still takes the journal once before
    // the operations and the new screen's full redraw stays out of the result.
    const auto nothing = [](TextScreen&) {};
    const auto at = [](int row, int column) {
        return [row, column](TextScreen& s) { s.move_cursor(row, column); };
    };
    const JournalCase cases[] = {
        {"a new screen is all to be drawn", nullptr, nothing, 0, rows_from_to(1, 25), true, true},
        {"nothing", nothing, nothing, 0, {}, false, false},
        {"a cursor move", nothing, at(5, 5), 0, {}, false, true},
        {"a move to where the cursor is", at(5, 5), at(5, 5), 0, {}, false, false},
        {"a colour change alone shows nothing",
         nothing,
         [](TextScreen& s) { s.set_colour(15, 1, std::nullopt); },
         0,
         {},
         false,
         false},
        {"a border change",
         nothing,
         [](TextScreen& s) { s.set_colour(std::nullopt, std::nullopt, 3); },
         0,
         {},
         true,
         false},
        {"a write marks its row", at(5, 1), [](TextScreen& s) { s.write_chars("a"); }, 0,
         rows_set({5}), false, true},
        {"writing what a cell holds already marks nothing",
         at(5, 1),
         [](TextScreen& s) { s.write_chars("   "); },
         0,
         {},
         false,
         true},
        {"a write across two rows", at(5, 79), [](TextScreen& s) { s.write_chars("abc"); }, 0,
         rows_set({5, 6}), false, true},
        {"a mark moves up with a scroll, row 24 is new", nothing,
         [](TextScreen& s) {
             // The write marks row 5, and the scroll carries that mark to row 4 along with the
             // text. Row 24 is marked because the line scrolled in there is new.
             s.move_cursor(5, 1);
             s.write_chars("a");
             s.move_cursor(24, 1);
             s.end_line();
         },
         1, rows_set({4, 24}), false, true},
        {"row 1's mark goes with the row it marked", at(1, 1),
         [](TextScreen& s) {
             s.write_chars("a");
             s.move_cursor(24, 1);
             s.end_line();
         },
         1, rows_set({24}), false, true},
        {"row 25 keeps its mark through scrolls", at(25, 1),
         [](TextScreen& s) {
             // Row 25 lies outside the scrolled rows 1 to 24. The first scroll marks row 24; the
             // second moves that mark to 23 and marks 24 again.
             s.write_chars("status");
             s.end_line();
             s.end_line();
         },
         2, rows_set({23, 24, 25}), false, true},
        {"filling column 80 of row 24 is no scroll yet", at(24, 1),
         [](TextScreen& s) { s.write_chars(std::string(80, 'x')); }, 0, rows_set({24}), false,
         true},
        {"the due scroll comes with the next line end",
         [](TextScreen& s) {
             // Filling column 80 leaves the cursor at row 24, column 1 with the wrap still due.
             // The line end then scrolls once for that wrap and once for itself, which makes 2.
             s.move_cursor(24, 1);
             s.write_chars(std::string(80, 'x'));
         },
         [](TextScreen& s) { s.end_line(); }, 2, rows_set({23, 24}), false, true},
        {"a due wrap given up by a move counts as a cursor change",
         [](TextScreen& s) {
             // After the 80 letters the cursor already stands at row 24, column 1, so the later
             // move alters only the pending wrap, and that alone must be reported as a cursor
             // change.
             s.move_cursor(24, 1);
             s.write_chars(std::string(80, 'x'));
         },
         at(24, 1),
         0,
         {},
         false,
         true},
        {"clearing redraws all and drops the scrolls", nothing,
         [](TextScreen& s) {
             s.end_line();
             s.move_cursor(24, 1);
             s.end_line();
             s.clear_screen();
         },
         0, rows_from_to(1, 25), false, true},
        {"scrolling the whole region redraws it instead", at(24, 1),
         [](TextScreen& s) {
             // 30 scrolls exceed the 24 rows of the region, so no old row is left to move: the
             // count is 0 and rows 1 to 24 are marked. The cursor starts and ends at row 24,
             // column 1, hence no cursor change.
             for (int i = 0; i < 30; ++i) s.end_line();
         },
         0, rows_from_to(1, 24), false, false},
        {"everything after a resize", nothing, [](TextScreen& s) { s.mark_all_changed(); }, 0,
         rows_from_to(1, 25), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen;
        if (c.before) {
            c.before(screen);
            // Drops the marks of the setup and of the new screen, which would otherwise hide those
            // of the operations.
            screen.take_changes();
        }
        c.operations(screen);
        const ScreenChanges changes = screen.take_changes();
        EXPECT_EQ(changes.scrolled_rows, c.scrolled_rows);
        EXPECT_EQ(changes.dirty_rows, c.dirty_rows);
        EXPECT_EQ(changes.border_changed, c.border_changed);
        EXPECT_EQ(changes.cursor_moved, c.cursor_moved);
        EXPECT_FALSE(screen.take_changes().any()) << "a take empties the journal";
    }
}

// Random runs of every operation, with arguments now and then out of range;
// after each present step a picture kept from the journal alone must equal
// the model, and the model's invariants must hold after every operation.
TEST(TextScreenChanges, APresenterFollowingTheJournalEqualsTheModel) {
    std::mt19937 random(20240917);
    for (int run = 0; run < 300; ++run) {
        std::vector<std::uint8_t> bytes(1 + random() % 3000);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        EXPECT_EQ(screen_test::run_operations(bytes), "") << "run " << run;
    }
}

// The same with long stretches between presents, so that many scrolls and
// marks pile up in one take.
TEST(TextScreenChanges, ManyScrollsInOneTakeReplayExactly) {
    std::mt19937 random(7);
    for (int run = 0; run < 100; ++run) {
        std::vector<std::uint8_t> bytes(1 + random() % 4000);
        // An operation is picked by byte % 16, where 15 is a present and 12 a line end. About
        // seven in eight of the bytes with remainder 15 lose 3, as 255 becomes 252, which leaves
        // roughly one byte in 128 as a present.
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
            // Most present steps become line ends.
            if (byte % 16 == 15 && random() % 8 != 0) byte = static_cast<std::uint8_t>(byte - 3);
        }
        EXPECT_EQ(screen_test::run_operations(bytes), "") << "run " << run;
    }
}

}  // namespace
}  // namespace tamborix
