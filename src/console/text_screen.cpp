#include "console/text_screen.h"

#include <stdexcept>

#include "runtime/run_time_error.h"

namespace tamborix {

namespace {

constexpr std::uint8_t blank = 32;
constexpr int line_width = TextScreen::columns;
constexpr int first_blink_foreground = 16;
constexpr long max_foreground = 31;
constexpr long max_background = 15;
constexpr long max_border = 15;
constexpr int background_colours = 8;

std::size_t bit_of(int row) {
    return static_cast<std::size_t>(row - 1);
}

}  // namespace

TextScreen::TextScreen() {
    mark_all_changed();
}

void TextScreen::clear_screen() {
    for (auto& line : m_cells) line.fill(ScreenCell{blank, m_attribute});
    place_cursor(1, 1, false);
    m_changes.dirty_rows.set();
    // The presenter redraws every row, so earlier scrolls need not be sent.
    m_changes.scrolled_rows = 0;
}

void TextScreen::set_colour(std::optional<long> foreground, std::optional<long> background,
                            std::optional<long> border, Where where) {
    // Each argument takes effect before the next one is looked at.
    if (foreground) {
        if (*foreground < 0 || *foreground > max_foreground)
            raise_error(error::illegal_argument, where);
        m_attribute.foreground = static_cast<std::uint8_t>(*foreground % 16);
        m_attribute.blink = *foreground >= first_blink_foreground;
    }
    if (background) {
        if (*background < 0 || *background > max_background)
            raise_error(error::illegal_argument, where);
        m_attribute.background = static_cast<std::uint8_t>(*background % background_colours);
    }
    if (border) {
        if (*border < 0 || *border > max_border) raise_error(error::illegal_argument, where);
        m_border = static_cast<int>(*border);
        m_changes.border_changed = true;
    }
}

void TextScreen::move_cursor(long row, long column, Where where) {
    if (row < 1 || row > rows || column < 1 || column > columns)
        raise_error(error::illegal_argument, where);
    place_cursor(static_cast<int>(row), static_cast<int>(column), false);
}

void TextScreen::write_chars(std::string_view bytes) {
    for (const char byte : bytes) {
        do_due_wrap();
        put_byte(static_cast<std::uint8_t>(byte));
        if (m_column < columns) {
            place_cursor(m_row, m_column + 1, false);
        } else if (m_row < last_scroll_row) {
            place_cursor(m_row + 1, 1, false);
        } else {
            // A full row 24 or 25: the scroll waits for the next byte, write
            // or line end, so that the last row can be filled without one.
            place_cursor(last_scroll_row, 1, true);
        }
    }
}

void TextScreen::step_back() {
    do_due_wrap();
    if (m_column > 1)
        place_cursor(m_row, m_column - 1, false);
    else if (m_row > 1)
        place_cursor(m_row - 1, columns, false);
}

void TextScreen::print_text(const BasicString& text) {
    const auto length = static_cast<long>(text.size());
    if (length == 0) return;
    // An item that does not fit on the rest of its row starts a new row,
    // unless it is too long to fit on any row.
    if (!m_wrap_pending && m_column + length - 1 > line_width && length <= line_width) end_line();
    write_chars(text.bytes());
}

void TextScreen::print_number(float value) {
    print_text(BasicString(format_number(value)));
}

void TextScreen::next_zone() {
    // While a wrap is due the cursor is on column 1 of the row it will move
    // to, so the wrap is done first and the zone is the first of that row.
    do_due_wrap();
    const int column_index = m_column - 1;
    const int blanks = zone_width - column_index % zone_width;
    if (column_index + blanks + zone_width >= line_width) {
        end_line();
        return;
    }
    write_chars(std::string(static_cast<std::size_t>(blanks), static_cast<char>(blank)));
}

void TextScreen::end_line() {
    do_due_wrap();
    if (m_row < last_scroll_row) {
        place_cursor(m_row + 1, 1, false);
    } else {
        scroll_region();
        place_cursor(last_scroll_row, 1, false);
    }
}

const ScreenCell& TextScreen::cell(int row, int column) const {
    if (row < 1 || row > rows || column < 1 || column > columns)
        throw std::out_of_range("screen cell outside 25 x 80");
    return m_cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

ScreenChanges TextScreen::take_changes() {
    const ScreenChanges taken = m_changes;
    m_changes = ScreenChanges{};
    return taken;
}

void TextScreen::mark_all_changed() {
    m_changes.dirty_rows.set();
    m_changes.scrolled_rows = 0;
    m_changes.border_changed = true;
    // A presenter that redraws everything also has to place its cursor.
    m_changes.cursor_moved = true;
}

std::string TextScreen::row_text(int row) const {
    std::string text;
    text.reserve(columns);
    for (int column = 1; column <= columns; ++column)
        text.push_back(static_cast<char>(cell(row, column).code));
    return text;
}

void TextScreen::do_due_wrap() {
    if (!m_wrap_pending) return;
    scroll_region();
    place_cursor(last_scroll_row, 1, false);
}

void TextScreen::scroll_region() {
    for (int row = 1; row < last_scroll_row; ++row) m_cells[bit_of(row)] = m_cells[bit_of(row + 1)];
    m_cells[bit_of(last_scroll_row)].fill(ScreenCell{blank, m_attribute});

    // Dirty marks follow their rows up; the new bottom row must be drawn in
    // the current attribute, which the terminal's own scroll may not use.
    auto& dirty = m_changes.dirty_rows;
    for (int row = 1; row < last_scroll_row; ++row) dirty[bit_of(row)] = dirty[bit_of(row + 1)];
    dirty.set(bit_of(last_scroll_row));

    bool region_dirty = true;
    for (int row = 1; row <= last_scroll_row; ++row)
        region_dirty = region_dirty && dirty[bit_of(row)];
    // Once every row of the region is redrawn anyway, scrolling first is waste.
    m_changes.scrolled_rows = region_dirty ? 0 : m_changes.scrolled_rows + 1;
}

void TextScreen::put_byte(std::uint8_t code) {
    ScreenCell& target = m_cells[bit_of(m_row)][static_cast<std::size_t>(m_column - 1)];
    const ScreenCell written{code, m_attribute};
    if (target == written) return;
    target = written;
    m_changes.dirty_rows.set(bit_of(m_row));
}

void TextScreen::place_cursor(int row, int column, bool wrap_pending) {
    // A presenter shows a due wrap differently, so the flag counts as a move.
    if (row != m_row || column != m_column || wrap_pending != m_wrap_pending)
        m_changes.cursor_moved = true;
    m_row = row;
    m_column = column;
    m_wrap_pending = wrap_pending;
}

}  // namespace tamborix
