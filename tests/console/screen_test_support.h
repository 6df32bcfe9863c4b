// Test support for the screen model: a presenter's picture of the terminal
// kept only from the change journal, and a driver that applies operations
// decoded from bytes and checks the model's invariants after each one. The
// random tests and the fuzz target share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/text_screen.h"
#include "runtime/basic_string.h"
#include "runtime/run_time_error.h"

namespace tamborix::screen_test {

// A cell no operation can make; rows the terminal scrolled in hold it until
// they are redrawn, so a missing redraw shows.
inline constexpr ScreenCell poison_cell{0, TextAttribute{200, 200, true}};

class ShadowPresenter {
  public:
    ShadowPresenter() {
        for (auto& line : m_cells) line.fill(poison_cell);
    }

    // What a presenter does with one take: scroll rows 1-24, redraw the
    // dirty rows, place the cursor and the border when they changed.
    void present(const ScreenChanges& changes, const TextScreen& screen) {
        constexpr int region = TextScreen::last_scroll_row;
        const int shift = changes.scrolled_rows;
        for (int row = 1; row <= region; ++row) {
            const int source = row + shift;
            m_cells[index(row)] = source <= region ? m_cells[index(source)] : poison_row();
        }
        for (int row = 1; row <= TextScreen::rows; ++row) {
            if (!changes.dirty_rows.test(index(row))) continue;
            for (int column = 1; column <= TextScreen::columns; ++column)
                m_cells[index(row)][index(column)] = screen.cell(row, column);
        }
        if (changes.cursor_moved)
            m_cursor = {screen.cursor_row(), screen.cursor_column(), screen.wrap_pending()};
        if (changes.border_changed) m_border = screen.border_colour();
    }

    // Empty when the picture equals the model, else where it differs first.
    std::string difference(const TextScreen& screen) const {
        for (int row = 1; row <= TextScreen::rows; ++row)
            for (int column = 1; column <= TextScreen::columns; ++column)
                if (!(m_cells[index(row)][index(column)] == screen.cell(row, column)))
                    return "cell " + std::to_string(row) + "," + std::to_string(column);
        const Cursor model{screen.cursor_row(), screen.cursor_column(), screen.wrap_pending()};
        if (!(m_cursor == model)) return "cursor";
        if (m_border != screen.border_colour()) return "border";
        return {};
    }

  private:
    struct Cursor {
        int row = 0;
        int column = 0;
        bool wrap_pending = false;
        friend bool operator==(const Cursor&, const Cursor&) = default;
    };
    using Row = std::array<ScreenCell, TextScreen::columns>;

    static std::size_t index(int from_one) { return static_cast<std::size_t>(from_one - 1); }
    static Row poison_row() {
        Row row;
        row.fill(poison_cell);
        return row;
    }

    std::array<Row, TextScreen::rows> m_cells;
    Cursor m_cursor;
    std::optional<int> m_border = -1;  // unknown until the first take
};

// Bytes in, zeros after the end.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool done() const { return m_next >= m_bytes.size(); }
    int next() { return done() ? 0 : m_bytes[m_next++]; }
    std::string text(std::size_t length) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(next()));
        return bytes;
    }

  private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_next = 0;
};

enum class Operation { Other, Present };

// One operation and its arguments from the reader. Arguments stray a little
// outside their ranges so that the failing paths are taken too; positions
// near the bottom rows and column 80 come often, where wrapping is subtle.
inline Operation apply_operation(TextScreen& screen, ByteReader& in) {
    const auto optional_argument = [&](bool given, long value) {
        return given ? std::optional<long>(value) : std::nullopt;
    };
    switch (in.next() % 16) {
        case 0:
            if (in.next() % 4 == 0) screen.clear_screen();
            return Operation::Other;
        case 1: {
            const int given = in.next();
            const long foreground = in.next() % 36 - 2;
            const long background = in.next() % 20 - 2;
            const long border = in.next() % 20 - 2;
            screen.set_colour(optional_argument(given & 1, foreground),
                              optional_argument(given & 2, background),
                              optional_argument(given & 4, border));
            return Operation::Other;
        }
        case 2: {
            const long row = in.next() % 28 - 1;
            const long column = in.next() % 84 - 1;
            screen.move_cursor(row, column);
            return Operation::Other;
        }
        case 3:
            screen.move_cursor(23 + in.next() % 3, 70 + in.next() % 11);
            return Operation::Other;
        case 4:
        case 5: {
            const int length = in.next();
            screen.write_chars(in.text(length < 200 ? static_cast<std::size_t>(length % 12)
                                                    : static_cast<std::size_t>(length)));
            return Operation::Other;
        }
        case 6:
            screen.step_back();
            return Operation::Other;
        case 7:
        case 8: {
            const auto length = static_cast<std::size_t>(in.next() % 90);
            screen.print_text(BasicString(in.text(length)));
            return Operation::Other;
        }
        case 9: {
            const int whole = in.next() - 128;
            screen.print_number(in.next() % 2 ? static_cast<float>(whole)
                                              : static_cast<float>(whole) / 8.0f);
            return Operation::Other;
        }
        case 10:
        case 11:
            screen.next_zone();
            return Operation::Other;
        case 12:
        case 13:
            screen.end_line();
            return Operation::Other;
        case 14: {
            const long count = in.next() % 100 - 2;
            const long code = in.next() + (in.next() % 8 == 0 ? 256 : 0);
            screen.print_text(repeat_char(count, code));
            return Operation::Other;
        }
        default:
            return Operation::Present;
    }
}

// Applies every operation of the bytes, presenting at the present steps and
// at the end; empty when all went well, else what broke first.
inline std::string run_operations(std::span<const std::uint8_t> bytes) {
    TextScreen screen;
    ShadowPresenter shadow;
    ByteReader in(bytes);
    const auto check_present = [&]() -> std::string {
        shadow.present(screen.take_changes(), screen);
        if (auto difference = shadow.difference(screen); !difference.empty())
            return "picture differs from the model at " + difference;
        return {};
    };
    for (int step = 0; !in.done(); ++step) {
        const int row = screen.cursor_row();
        const int column = screen.cursor_column();
        const bool pending = screen.wrap_pending();
        const std::string at_step = " at step " + std::to_string(step);
        Operation operation = Operation::Other;
        try {
            operation = apply_operation(screen, in);
        } catch (const RunTimeError& error) {
            if (error.number() != error::illegal_argument &&
                error.number() != error::string_too_long)
                return "unexpected error " + std::to_string(error.number()) + at_step;
            // Every failing operation fails before it moves the cursor.
            if (screen.cursor_row() == row && screen.cursor_column() == column &&
                screen.wrap_pending() == pending)
                continue;
            return "a failing operation moved the cursor" + at_step;
        }
        if (screen.cursor_row() < 1 || screen.cursor_row() > TextScreen::rows ||
            screen.cursor_column() < 1 || screen.cursor_column() > TextScreen::columns)
            return "cursor out of range" + at_step;
        if (screen.wrap_pending() &&
            (screen.cursor_row() != TextScreen::last_scroll_row || screen.cursor_column() != 1))
            return "wrap due away from row 24, column 1" + at_step;
        if (operation == Operation::Present)
            if (auto failure = check_present(); !failure.empty()) return failure + at_step;
    }
    return check_present();
}

}  // namespace tamborix::screen_test
