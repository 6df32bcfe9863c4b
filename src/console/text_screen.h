// The 25 x 80 text screen as the program sees it: cells, current attribute,
// cursor with its pending wrap, border colour. Rows and columns count from 1.
// Rows 1-24 form the scrolling region; row 25 never scrolls. The model holds
// no terminal: it records what changed so that a presenter can send changes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "runtime/basic_string.h"

namespace tamborix {

struct TextAttribute {
    std::uint8_t foreground = 7;  // 0-15, PC palette
    std::uint8_t background = 0;  // 0-7
    bool blink = false;
    friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};

struct ScreenCell {
    std::uint8_t code = 32;  // code page 437
    TextAttribute attribute;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// What changed since the last take_changes(). Scrolls come first: a presenter
// scrolls its picture of rows 1-24 up by scrolled_rows, then redraws the
// dirty rows (given in the coordinates after the scrolls). When every row of
// 1-24 is dirty the scrolls are left out (scrolled_rows is 0).
struct ScreenChanges {
    int scrolled_rows = 0;
    std::bitset<25> dirty_rows;  // bit r-1 for row r
    bool border_changed = false;
    bool cursor_moved = false;
    bool any() const {
        return scrolled_rows > 0 || dirty_rows.any() || border_changed || cursor_moved;
    }
};

class TextScreen {
  public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr int last_scroll_row = 24;
    static constexpr int zone_width = 14;

    using Where = std::source_location;
    using Cells = std::array<std::array<ScreenCell, columns>, rows>;

    TextScreen();

    void clear_screen();
    void set_colour(std::optional<long> foreground, std::optional<long> background,
                    std::optional<long> border, Where where = Where::current());
    void move_cursor(long row, long column, Where where = Where::current());
    void write_chars(std::string_view bytes);
    void step_back();
    // The break check of printed items belongs to the console around this
    // model; here print_text is the fit rule and the write.
    void print_text(const BasicString& text);
    void print_number(float value);
    // A wrap that is due is done first, so the blanks start the new row.
    void next_zone();
    void end_line();

    const ScreenCell& cell(int row, int column) const;
    // Every cell, rows and columns from 0: for presenters going through many.
    const Cells& cells() const { return m_cells; }
    int cursor_row() const { return m_row; }
    int cursor_column() const { return m_column; }
    bool wrap_pending() const { return m_wrap_pending; }
    const TextAttribute& current_attribute() const { return m_attribute; }
    std::optional<int> border_colour() const { return m_border; }

    ScreenChanges take_changes();
    // Marks everything changed, as after a resize of the terminal.
    void mark_all_changed();

    // Row text with one character per cell (codes as bytes), for tests.
    std::string row_text(int row) const;

  private:
    // The scroll that a full bottom row left due, if any.
    void do_due_wrap();
    void scroll_region();
    void put_byte(std::uint8_t code);
    void place_cursor(int row, int column, bool wrap_pending);

    Cells m_cells{};
    TextAttribute m_attribute;
    std::optional<int> m_border;
    int m_row = 1;
    int m_column = 1;
    bool m_wrap_pending = false;
    ScreenChanges m_changes;
};

}  // namespace tamborix
