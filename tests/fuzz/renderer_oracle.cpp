#include "fuzz/renderer_oracle.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "runtime/cp437.h"

namespace tamborix::fuzz {

void fail(const std::string& what) {
    std::fprintf(stderr, "renderer_fuzz: %s\n", what.c_str());
    std::abort();
}

// ESC starts a control sequence (ESC [ parameters final), a character-set
// choice (ESC ( B) or a keypad mode (ESC = / ESC >); of the other C0 controls
// only CR, LF, BS and SI (part of a reset on some terminals) occur;
// everything else is UTF-8 of a printable character.
void check_stream(std::string_view out) {
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(out[at]); };
    while (i < out.size()) {
        const unsigned char c = byte(i);
        if (c == 0x1b) {
            if (i + 1 >= out.size()) fail("lone ESC at the end");
            const unsigned char next = byte(i + 1);
            if (next == '[') {
                std::size_t j = i + 2;
                while (j < out.size() &&
                       (std::isdigit(byte(j)) || byte(j) == ';' || byte(j) == '?'))
                    ++j;
                if (j >= out.size() || byte(j) < 0x40 || byte(j) > 0x7e)
                    fail("bad control sequence");
                i = j + 1;
            } else if (next == '(' && i + 2 < out.size() && byte(i + 2) == 'B') {
                i += 3;
            } else if (next == '=' || next == '>') {
                i += 2;
            } else {
                fail("ESC followed by " + std::to_string(next));
            }
        } else if (c < 0x20 || c == 0x7f) {
            if (c != '\r' && c != '\n' && c != '\b' && c != 0x0f) {
                fail("control byte " + std::to_string(c) + " in the stream");
            }
            ++i;
        } else if (c < 0x80) {
            ++i;
        } else {
            const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
            if (length == 0 || i + length > out.size()) fail("broken UTF-8");
            char32_t point = c & (0x7f >> length);
            for (std::size_t k = 1; k < length; ++k) {
                if ((byte(i + k) & 0xc0) != 0x80) fail("broken UTF-8");
                point = (point << 6) | (byte(i + k) & 0x3f);
            }
            if (point < 0xa0) fail("C1 control or over-long glyph");
            i += length;
        }
    }
}

namespace {

// The one character each code is shown as, from the program's glyphs.
char32_t character_of(std::uint8_t code) {
    static const auto characters = [] {
        std::array<char32_t, 256> all{};
        for (std::size_t code = 0; code < all.size(); ++code) {
            const std::string_view glyph = glyph_of(static_cast<std::uint8_t>(code));
            const auto lead = static_cast<unsigned char>(glyph[0]);
            const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
            if (glyph.size() != length)
                fail("glyph of code " + std::to_string(code) + " is not one character");
            char32_t point = length == 1 ? lead : lead & (0x7f >> length);
            for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (glyph[k] & 0x3f);
            all[code] = point;
        }
        return all;
    }();
    return characters[code];
}

// The one character a cell shows; a cell never written shows a blank, and
// more than one character (a combining mark) shows as none.
char32_t shown_character(const e2e::EmulatorRawCell& cell) {
    char32_t shown = 0;
    int count = 0;
    for (const char32_t c : cell.characters) {
        if (c == 0) break;
        if (c == 0xFFFFFFFFu) continue;
        shown = c;
        ++count;
    }
    return count == 0 ? U' ' : count == 1 ? shown : 0;
}

}  // namespace

// Blinking text as the program draws it: shown or hidden (its glyph in its
// background's colour) while it runs, the terminal's blink after the end.
void check_shows_model(const e2e::TerminalEmulator& emulator, const TextScreen& screen,
                       BlinkDrawing blinking, std::size_t step) {
    for (int row = 1; row <= TextScreen::rows; ++row) {
        const auto& cells = screen.cells()[static_cast<std::size_t>(row - 1)];
        for (int column = 1; column <= TextScreen::columns; ++column) {
            const ScreenCell& want = cells[static_cast<std::size_t>(column - 1)];
            const e2e::EmulatorRawCell shown = emulator.raw_cell(row, column);
            const char32_t character = character_of(want.code);
            const bool blinks = want.attribute.blink;
            const bool hidden = blinks && blinking == BlinkDrawing::Hidden;
            const int foreground = hidden ? want.attribute.background : want.attribute.foreground;
            if (shown_character(shown) != character ||
                e2e::pc_colour_of(shown.background) != want.attribute.background ||
                shown.blink != (blinks && blinking == BlinkDrawing::TerminalBlink) ||
                (character != U' ' &&
                 e2e::pc_colour_of(shown.foreground, shown.bold) != foreground)) {
                fail("after step " + std::to_string(step) + " cell " + std::to_string(row) + "," +
                     std::to_string(column) + " differs from the model");
            }
        }
    }
}

void check_handed_back(const e2e::TerminalEmulator& emulator, const TextScreen& screen) {
    int lowest = 0;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (const ScreenCell& cell : screen.cells()[static_cast<std::size_t>(row - 1)]) {
            if (character_of(cell.code) != U' ' || cell.attribute.background != 0) lowest = row;
        }
    }
    const int expected_row = lowest < emulator.rows() ? lowest + 1 : emulator.rows();
    const auto end_cursor = emulator.cursor();
    if (end_cursor.row != expected_row || end_cursor.column != 1 || !end_cursor.visible) {
        fail("cursor not handed back at column 1 below the lowest row drawn on");
    }
    if (emulator.title_changes() != 0 || emulator.bells() != 0)
        fail("title or bell reached the terminal");
}

}  // namespace tamborix::fuzz
