#include "console/renderer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <string_view>
#include <utility>

#include "console/ascii_glyphs.h"
#include "runtime/cp437.h"

namespace tamborix {

namespace {

constexpr int screen_rows = TextScreen::rows;
constexpr int screen_columns = TextScreen::columns;
constexpr ScrollRegion screen_region{0, TextScreen::last_scroll_row - 1};
// Backspaces beyond this many never beat an absolute move.
constexpr int max_backspaces = 8;

using RowSet = std::bitset<screen_rows>;

// Rows and columns are ints, as the terminal's moves take them; the shadow
// and the row sets are indexed by one that is on the screen (from 0).
std::size_t on_screen(int row_or_column) {
    return static_cast<std::size_t>(row_or_column);
}

// Codes by the glyph they show: the lowest code with the same glyph, and
// which glyphs are blanks. Looked up for every cell compared.
struct GlyphClasses {
    std::array<std::uint8_t, 256> same{};
    std::bitset<256> blank;
};

const GlyphClasses& glyph_classes() {
    static const GlyphClasses classes = [] {
        // Made at the first render, so one pass, not a search per code.
        GlyphClasses made;
        std::map<std::string_view, std::uint8_t> first_with;
        for (int code = 0; code < 256; ++code) {
            const auto glyph = glyph_of(static_cast<std::uint8_t>(code));
            made.same[static_cast<std::size_t>(code)] =
                first_with.emplace(glyph, static_cast<std::uint8_t>(code)).first->second;
            made.blank[static_cast<std::size_t>(code)] = glyph == " ";
        }
        return made;
    }();
    return classes;
}

bool is_blank(std::uint8_t code) {
    return glyph_classes().blank[code];
}

// A blank shows only its background and blink, not its foreground.
bool looks_same(const ScreenCell& shown, const ScreenCell& wanted) {
    if (shown.code != wanted.code &&
        glyph_classes().same[shown.code] != glyph_classes().same[wanted.code])
        return false;
    if (shown.attribute.background != wanted.attribute.background) return false;
    if (shown.attribute.blink != wanted.attribute.blink) return false;
    return is_blank(wanted.code) || shown.attribute.foreground == wanted.attribute.foreground;
}

// What a cell needs of the pen; no foreground for a blank.
struct PenRequest {
    std::optional<int> foreground;
    bool bold = false;
    int background = 0;
    bool blink = false;
};

// What an erased cell shows: a blank of the erasing background.
ShadowCell erased(int pc_background) {
    return {ScreenCell{32, TextAttribute{7, static_cast<std::uint8_t>(pc_background), false}},
            true};
}

bool satisfies(const TerminalPen& pen, const PenRequest& request) {
    if (pen.background != request.background || pen.blink != request.blink) return false;
    if (!request.foreground) return true;
    return pen.foreground == request.foreground && pen.bold == request.bold;
}

// What painting one row can change of the shadow, kept to try the row
// another way and keep the cheaper one.
struct RowState {
    std::array<ShadowCell, screen_columns> cells;
    std::optional<TerminalPosition> cursor;
    std::optional<TerminalPen> pen;
};

// Painting: the bytes so far, and the shadow, changed to what the terminal
// will show once they have reached it.
class Painter {
  public:
    Painter(const TerminalCapabilities& caps, TerminalShadow& shadow, int terminal_rows,
            BlinkDrawing blinking)
        : m_caps(&caps), m_shadow(shadow), m_terminal_rows(terminal_rows), m_blinking(blinking) {}

    // The cell as it is to look on the terminal (rows and columns from 1).
    ScreenCell wanted(const TextScreen& screen, int row, int column) const {
        return drawn_cell(screen.cells()[on_screen(row - 1)][on_screen(column - 1)], m_blinking);
    }

    // The shadow's cell (rows and columns from 0).
    ShadowCell& shown(int row, int column) {
        return m_shadow.cells[on_screen(row)][on_screen(column)];
    }
    const ShadowCell& shown(int row, int column) const {
        return m_shadow.cells[on_screen(row)][on_screen(column)];
    }

    std::string& out() { return m_out; }
    TerminalShadow& shadow() { return m_shadow; }

    PenRequest request_for(const ScreenCell& cell) const {
        PenRequest request;
        request.background = ansi_colour(cell.attribute.background & 7);
        request.blink = cell.attribute.blink;
        if (!is_blank(cell.code)) {
            const int fg = cell.attribute.foreground & 15;
            if (m_caps->colours >= 16) {
                request.foreground = ansi_colour(fg);
            } else {
                // setaf 8-15 is garbage on 8-colour terminals; bold brightens.
                request.foreground = ansi_colour(fg & 7);
                request.bold = fg >= 8;
            }
        }
        return request;
    }

    // Appends the bytes that show a cell's glyph on this terminal.
    void append_glyph(std::string& out, std::uint8_t code) const {
        if (m_caps->utf8) {
            out += glyph_of(code);
            return;
        }
        if (const auto name = line_drawing_of(code); name && !m_caps->enter_line_drawing.empty()) {
            if (const char shown = m_caps->line_drawing[static_cast<unsigned char>(*name)]) {
                out += m_caps->enter_line_drawing;
                out += shown;
                out += m_caps->exit_line_drawing;
                return;
            }
        }
        out += ascii_glyph_of(code);
    }

    void set_pen(const PenRequest& request) {
        if (m_shadow.pen && satisfies(*m_shadow.pen, request)) return;
        TerminalPen pen = m_shadow.pen.value_or(TerminalPen{});
        // Bold and blink can only be cleared by resetting everything.
        const bool reset = !m_shadow.pen || (pen.blink && !request.blink) ||
                           (request.foreground && pen.bold && !request.bold);
        if (reset) {
            m_out += m_caps->reset_attributes;
            pen = TerminalPen{};
        }
        if (request.blink && !pen.blink) {
            m_out += m_caps->blink;
            pen.blink = true;
        }
        if (request.foreground) {
            if (request.bold && !pen.bold) {
                m_out += m_caps->bold;
                pen.bold = true;
            }
            if (pen.foreground != request.foreground) {
                m_out += m_caps->foreground(*request.foreground);
                pen.foreground = request.foreground;
            }
        }
        if (pen.background != request.background) {
            m_out += m_caps->background(request.background);
            pen.background = request.background;
        }
        m_shadow.pen = pen;
    }

    // A line feed moves down one row unless it would scroll.
    bool line_feed_safe(int row) const {
        return m_shadow.region && row != m_shadow.region->bottom && row + 1 < m_terminal_rows;
    }

    std::optional<std::string> same_row_move(int from, int to) const {
        if (from == to) return std::string();
        std::optional<std::string> best;
        auto consider = [&](std::string s) {
            if (!best || s.size() < best->size()) best = std::move(s);
        };
        const bool has_return = !m_caps->carriage_return.empty();
        if (to == 0 && has_return) consider(m_caps->carriage_return);
        if (m_caps->column_address) consider(m_caps->column_address(to));
        if (to > from && m_caps->cursor_right) consider(m_caps->cursor_right(to - from));
        if (to > 0 && has_return && m_caps->cursor_right)
            consider(m_caps->carriage_return + m_caps->cursor_right(to));
        if (to < from && from - to <= max_backspaces && !m_caps->cursor_left.empty()) {
            std::string s;
            for (int i = from; i > to; --i) s += m_caps->cursor_left;
            consider(std::move(s));
        }
        return best;
    }

    std::string move_string(TerminalPosition to) const {
        std::string best = m_caps->cursor_address(to.row, to.column);
        if (!m_shadow.cursor) return best;
        const TerminalPosition from = *m_shadow.cursor;
        if (from == to) return std::string();
        auto consider = [&](std::optional<std::string> s, const std::string& prefix = {}) {
            if (s && prefix.size() + s->size() < best.size()) best = prefix + *s;
        };
        if (to.row == from.row) consider(same_row_move(from.column, to.column));
        if (to.row == from.row + 1 && line_feed_safe(from.row) && !m_caps->cursor_down.empty()) {
            consider(same_row_move(from.column, to.column), m_caps->cursor_down);
        }
        return best;
    }

    // Moves the cursor; on the same row, cells that already look right and
    // suit the pen are written over when that is shorter than a move.
    void go_to(const TextScreen& screen, TerminalPosition to) {
        if (m_shadow.cursor == to) return;
        std::string move = move_string(to);
        if (m_shadow.cursor && m_shadow.pen && m_shadow.cursor->row == to.row &&
            m_shadow.cursor->column < to.column) {
            std::string rewrite;
            bool fits = true;
            for (int column = m_shadow.cursor->column; column < to.column && fits; ++column) {
                const ScreenCell cell = wanted(screen, to.row + 1, column + 1);
                fits = satisfies(*m_shadow.pen, request_for(cell));
                append_glyph(rewrite, cell.code);
                fits = fits && rewrite.size() < move.size();
            }
            if (fits) {
                for (int column = m_shadow.cursor->column; column < to.column; ++column) {
                    shown(to.row, column) = {wanted(screen, to.row + 1, column + 1), true};
                }
                m_out += rewrite;
                m_shadow.cursor = to;
                return;
            }
        }
        m_out += move;
        m_shadow.cursor = to;
    }

    void put(const TextScreen& screen, int row, int column) {
        const ScreenCell cell = wanted(screen, row + 1, column + 1);
        go_to(screen, {row, column});
        set_pen(request_for(cell));
        append_glyph(m_out, cell.code);
        shown(row, column) = {cell, true};
        // After the last column the terminal's cursor waits to wrap (or has
        // gone on, on a wider terminal): move explicitly from there.
        if (column + 1 < screen_columns) {
            m_shadow.cursor = TerminalPosition{row, column + 1};
        } else {
            m_shadow.cursor.reset();
        }
    }

    bool needs(const TextScreen& screen, const RowSet& must_paint, int row, int column) const {
        const ShadowCell& shown_cell = shown(row, column);
        if (!shown_cell.known) return must_paint[on_screen(row)];
        return !looks_same(shown_cell.cell, wanted(screen, row + 1, column + 1));
    }

    void paint_cells(const TextScreen& screen, const RowSet& must_paint, int row, int from,
                     int to) {
        for (int column = from; column < to; ++column) {
            if (needs(screen, must_paint, row, column)) put(screen, row, column);
        }
    }

    // The first column of the row's tail of plain blanks of one background.
    int blank_tail_start(const TextScreen& screen, int row) const {
        const ScreenCell last = wanted(screen, row + 1, screen_columns);
        if (!is_blank(last.code) || last.attribute.blink) return screen_columns;
        int start = screen_columns;
        while (start > 0) {
            const ScreenCell cell = wanted(screen, row + 1, start);
            if (!is_blank(cell.code) || cell.attribute.blink ||
                cell.attribute.background != last.attribute.background) {
                break;
            }
            --start;
        }
        return start;
    }

    void paint_row(const TextScreen& screen, const RowSet& must_paint, int row) {
        bool any = false;
        for (int column = 0; column < screen_columns && !any; ++column) {
            any = needs(screen, must_paint, row, column);
        }
        if (!any) return;
        const int tail = m_caps->background_erase && !m_caps->clear_to_end_of_line.empty()
                             ? blank_tail_start(screen, row)
                             : screen_columns;
        bool tail_needed = false;
        for (int column = tail; column < screen_columns && !tail_needed; ++column) {
            tail_needed = needs(screen, must_paint, row, column);
        }
        if (!tail_needed) {
            paint_cells(screen, must_paint, row, 0, screen_columns);
            return;
        }
        // The row painted up to its tail and the tail erased, against the
        // whole row painted; each from the same start.
        const std::size_t before = m_out.size();
        const RowState start = row_state(row);
        paint_cells(screen, must_paint, row, 0, tail);
        go_to(screen, {row, tail});
        set_pen(request_for(wanted(screen, row + 1, screen_columns)));
        m_out += m_caps->clear_to_end_of_line;
        for (int column = tail; column < screen_columns; ++column) {
            shown(row, column) = {wanted(screen, row + 1, column + 1), true};
        }
        const std::string erasing = m_out.substr(before);
        const RowState erased_row = row_state(row);
        m_out.resize(before);
        set_row_state(row, start);
        paint_cells(screen, must_paint, row, 0, screen_columns);
        if (erasing.size() < m_out.size() - before) {
            m_out.resize(before);
            m_out += erasing;
            set_row_state(row, erased_row);
        }
    }

    RowState row_state(int row) const {
        return {m_shadow.cells[on_screen(row)], m_shadow.cursor, m_shadow.pen};
    }

    void set_row_state(int row, const RowState& state) {
        m_shadow.cells[on_screen(row)] = state.cells;
        m_shadow.cursor = state.cursor;
        m_shadow.pen = state.pen;
    }

    // Rows in `settled` have nothing to paint and are left alone. The paint
    // gives up (and says so) once it has written more than `budget` bytes:
    // output only grows, so it could no longer be the cheapest.
    bool paint(const TextScreen& screen, const RowSet& must_paint, const RowSet& settled = {},
               std::size_t budget = std::string::npos) {
        for (int row = 0; row < screen_rows; ++row) {
            if (m_out.size() > budget) return false;
            if (!settled[on_screen(row)]) paint_row(screen, must_paint, row);
        }
        return m_out.size() <= budget;
    }

    void set_region(ScrollRegion region) {
        if (m_shadow.region == region) return;
        m_out += m_caps->scroll_region(region.top, region.bottom);
        m_shadow.region = region;
        // Setting the region homes the cursor on many terminals.
        m_shadow.cursor.reset();
    }

    // Scrolls the terminal's rows 1-24 up by n; the rows that come in are
    // blanks of the pen's background where the terminal erases that way.
    void scroll(const TextScreen& screen, int n) {
        const int fill = screen.current_attribute().background & 7;
        if (m_caps->background_erase) set_pen({std::nullopt, false, ansi_colour(fill), false});
        set_region(screen_region);
        const int column = m_shadow.cursor ? m_shadow.cursor->column : 0;
        go_to(screen, {screen_region.bottom, column});
        std::string lines;
        for (int i = 0; i < n; ++i) lines += m_caps->scroll_forward;
        if (m_caps->scroll_forward_by) {
            std::string by = m_caps->scroll_forward_by(n);
            if (by.size() < lines.size()) lines = std::move(by);
        }
        m_out += lines;
        auto& cells = m_shadow.cells;
        for (int row = screen_region.top; row <= screen_region.bottom - n; ++row) {
            cells[on_screen(row)] = cells[on_screen(row + n)];
        }
        const ShadowCell blank = m_caps->background_erase ? erased(fill) : ShadowCell{};
        for (int row = screen_region.bottom - n + 1; row <= screen_region.bottom; ++row) {
            cells[on_screen(row)].fill(blank);
        }
    }

    // Clears the whole terminal to the background most blanks have.
    void clear(const TextScreen& screen) {
        std::array<int, 8> count{};
        for (int row = 1; row <= screen_rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                const ScreenCell cell = wanted(screen, row, column);
                if (is_blank(cell.code) && !cell.attribute.blink)
                    ++count[cell.attribute.background & 7];
            }
        }
        // The most common; of equals, the lowest colour.
        const int fill =
            static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
        set_pen({std::nullopt, false, ansi_colour(fill), false});
        m_out += m_caps->clear;
        for (auto& row : m_shadow.cells) row.fill(erased(fill));
        m_shadow.cursor = TerminalPosition{0, 0};
    }

    void place_cursor(const TextScreen& screen, CursorVisibility visibility) {
        if (visibility == CursorVisibility::Shown) {
            go_to(screen, {screen.cursor_row() - 1, screen.cursor_column() - 1});
            if (m_shadow.cursor_visible != true) {
                m_out += m_caps->show_cursor;
                m_shadow.cursor_visible = true;
            }
        } else if (m_shadow.cursor_visible != false) {
            m_out += m_caps->hide_cursor;
            m_shadow.cursor_visible = false;
        }
    }

  private:
    const TerminalCapabilities* m_caps;
    TerminalShadow& m_shadow;
    int m_terminal_rows;
    BlinkDrawing m_blinking;
    std::string m_out;
};

// The row below the lowest one with a glyph or a coloured background on it
// (from 0), 0 on an empty screen.
int row_after_drawing(const TextScreen& screen) {
    for (int row = screen_rows; row >= 1; --row) {
        for (const ScreenCell& cell : screen.cells()[static_cast<std::size_t>(row - 1)]) {
            if (!is_blank(cell.code) || (cell.attribute.background & 7) != 0) return row;
        }
    }
    return 0;
}

// The rows outside `skipped` whose every cell the terminal is known to show.
RowSet known_rows(const TerminalShadow& shadow, const RowSet& skipped) {
    RowSet rows;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = !skipped[row] && std::all_of(shadow.cells[row].begin(), shadow.cells[row].end(),
                                                 [](const ShadowCell& cell) { return cell.known; });
    }
    return rows;
}

// The rows of `among` with a blinking cell on the screen.
RowSet blinking_rows(const TextScreen& screen, const RowSet& among) {
    RowSet rows;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] =
            among[row] && std::any_of(screen.cells()[row].begin(), screen.cells()[row].end(),
                                      [](const ScreenCell& cell) { return cell.attribute.blink; });
    }
    return rows;
}

RowSet rows_of(const ScreenChanges& changes) {
    RowSet rows;
    for (std::size_t row = 0; row < rows.size(); ++row) rows[row] = changes.dirty_rows[row];
    return rows;
}

RowSet region_rows(int from, int to) {
    RowSet rows;
    for (int row = from; row <= to; ++row) rows.set(on_screen(row));
    return rows;
}

}  // namespace

ScreenCell drawn_cell(const ScreenCell& cell, BlinkDrawing blinking) {
    if (!cell.attribute.blink || blinking == BlinkDrawing::TerminalBlink) return cell;
    ScreenCell drawn = cell;
    drawn.attribute.blink = false;
    if (blinking == BlinkDrawing::Hidden)
        drawn.attribute.foreground = cell.attribute.background & 7;
    return drawn;
}

int ansi_colour(int pc_colour) {
    return (pc_colour & 0b1010) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

Renderer::Renderer(TerminalCapabilities capabilities, int terminal_rows)
    : m_caps(std::move(capabilities)), m_terminal_rows(terminal_rows) {}

std::string Renderer::begin() {
    std::string out = m_caps.keypad_on + m_caps.hide_cursor;
    m_shadow.cursor_visible = false;
    return out;
}

std::string Renderer::render(const TextScreen& screen, const ScreenChanges& changes,
                             CursorVisibility cursor) {
    const RowSet dirty = rows_of(changes);
    const int scrolled = changes.scrolled_rows;
    // A row the last render left with nothing to paint still has nothing
    // while it is unchanged, rows have not moved and its blinking cells (if
    // any) are drawn the same way. (Unknown cells of a row that is not dirty
    // are never painted.)
    const RowSet settled = scrolled != 0 ? RowSet{}
                           : m_settled_blinking == m_blinking
                               ? m_settled_rows & ~dirty
                               : m_settled_rows & ~dirty & ~m_blinking_rows;
    const RowSet must_paint =
        scrolled > 0 ? dirty | region_rows(screen_region.top, screen_region.bottom) : dirty;
    // Without a scrolling region (or a way to scroll it) a scroll is a repaint.
    const bool can_scroll = m_caps.scroll_region && !m_caps.scroll_forward.empty();
    const bool try_scroll = can_scroll && scrolled > 0 && scrolled < screen_region.bottom + 1;
    const bool try_clear = must_paint.all() && m_caps.background_erase && !m_caps.clear.empty();
    const std::optional<ScrollRegion> region = m_shadow.region;
    std::string out;
    if (!try_scroll && !try_clear) {
        // The plain paint is the only way: it paints the shadow itself.
        Painter plain(m_caps, m_shadow, m_terminal_rows, m_blinking);
        plain.paint(screen, must_paint, settled);
        plain.place_cursor(screen, cursor);
        out = std::move(plain.out());
    } else {
        // The first of the cheapest of plain, scrolling and clearing is kept.
        // The other ways go first, each on its own copy of the shadow, so
        // that the plain paint, which wins a tie, can stop as soon as it
        // costs more than the best of them.
        std::optional<TerminalShadow> best;
        auto keep_cheaper = [&](Painter& candidate, TerminalShadow& shadow) {
            candidate.place_cursor(screen, cursor);
            if (!best || candidate.out().size() < out.size()) {
                out = std::move(candidate.out());
                best = std::move(shadow);
            }
        };
        if (try_scroll) {
            TerminalShadow shadow = m_shadow;
            Painter scrolling(m_caps, shadow, m_terminal_rows, m_blinking);
            scrolling.scroll(screen, scrolled);
            scrolling.paint(screen, dirty | region_rows(screen_region.bottom - scrolled + 1,
                                                        screen_region.bottom));
            keep_cheaper(scrolling, shadow);
        }
        if (try_clear) {
            TerminalShadow shadow = m_shadow;
            Painter clearing(m_caps, shadow, m_terminal_rows, m_blinking);
            clearing.clear(screen);
            clearing.paint(screen, must_paint);
            keep_cheaper(clearing, shadow);
        }
        Painter plain(m_caps, m_shadow, m_terminal_rows, m_blinking);
        if (plain.paint(screen, must_paint, settled, out.size())) {
            plain.place_cursor(screen, cursor);
            if (plain.out().size() <= out.size()) best.reset();
        }
        if (best) {
            m_shadow = std::move(*best);
        } else {
            out = std::move(plain.out());
        }
    }
    if (m_shadow.region != region) m_region_changed = true;
    // Every known cell of a compared row now looks as wanted.
    m_settled_rows = settled | known_rows(m_shadow, settled);
    m_blinking_rows = (m_blinking_rows & settled) | blinking_rows(screen, ~settled);
    m_settled_blinking = m_blinking;
    return out;
}

std::string Renderer::finish(const TextScreen& screen) {
    Painter painter(m_caps, m_shadow, m_terminal_rows, m_blinking);
    std::string& out = painter.out();
    out += m_caps.reset_attributes;
    painter.shadow().pen = TerminalPen{};
    // Resetting the region moves the cursor on many terminals, so it comes
    // before the cursor is placed.
    if (m_region_changed) {
        out += m_caps.scroll_region(0, m_terminal_rows - 1);
        painter.shadow().region = ScrollRegion{0, m_terminal_rows - 1};
        painter.shadow().cursor.reset();
        m_region_changed = false;
    }
    // The shell's prompt goes below everything the program drew: to the
    // row after its lowest written row, scrolling the terminal up when that
    // row is past the terminal's last.
    painter.shadow().cursor.reset();
    int row = row_after_drawing(screen);
    const bool scroll = row >= m_terminal_rows && !m_caps.scroll_forward.empty();
    row = std::min(row, m_terminal_rows - 1);
    if (scroll) {
        painter.go_to(screen, {row, 0});
        out += m_caps.scroll_forward;
    }
    painter.go_to(screen, {row, 0});
    out += m_caps.show_cursor;
    painter.shadow().cursor_visible = true;
    out += m_caps.keypad_off;
    if (scroll) forget();
    return std::move(out);
}

std::string Renderer::fault_hand_back() const {
    std::string out = m_caps.reset_attributes;
    if (m_caps.scroll_region) out += m_caps.scroll_region(0, m_terminal_rows - 1);
    out += m_caps.cursor_address(m_terminal_rows - 1, 0);
    out += m_caps.scroll_forward;
    out += m_caps.show_cursor;
    out += m_caps.keypad_off;
    return out;
}

std::string Renderer::notice(std::string_view text, int terminal_columns) {
    std::string out = m_caps.reset_attributes;
    out += m_caps.clear;
    out += m_caps.cursor_address(0, 0);
    out += text.substr(0, static_cast<std::size_t>(std::max(terminal_columns, 0)));
    forget();
    m_shadow.pen = TerminalPen{};
    return out;
}

void Renderer::forget() {
    const auto visible = m_shadow.cursor_visible;
    m_shadow = TerminalShadow{};
    m_shadow.cursor_visible = visible;
}

}  // namespace tamborix
