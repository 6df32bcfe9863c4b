// Random screen operations, decoded from the input bytes, each presented
// through the renderer as the console does. The bytes sent must consist of
// the renderer's own sequences and glyphs only (no C0 or C1 control from a
// text, no title or bell reaching the emulator), and the emulator fed with
// them must show exactly the model (checked every few operations, and at the
// end, to keep the runs fast).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/ecma48_terminal.h"
#include "console/renderer.h"
#include "console/terminfo.h"
#include "e2e/terminal_emulator.h"

namespace tamborix {
namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "renderer_fuzz: %s\n", what.c_str());
    std::abort();
}

// The capabilities the inputs choose from; terminfo is read once.
const std::vector<TerminalCapabilities>& terminals() {
    static const std::vector<TerminalCapabilities> all = [] {
        std::vector<TerminalCapabilities> caps{
            ecma48_capabilities(), ecma48_capabilities(16, false), ecma48_capabilities(8, true)};
        for (const char* name : {"xterm-256color", "linux", "tmux-256color", "screen"}) {
            caps.push_back(read_terminfo(name));
        }
        return caps;
    }();
    return all;
}

// The stream is sequences and glyphs: ESC starts a control sequence
// (ESC [ parameters final), a character-set choice (ESC ( B) or a keypad mode
// (ESC = / ESC >); of the other C0 controls only CR, LF, BS and SI (part of
// a reset on some terminals) occur; everything else is UTF-8 of a printable
// character.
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

// Blinking text as the program draws it: shown or hidden (its glyph in its
// background's colour) while it runs, the terminal's blink after the end.
void check_shows_model(const e2e::TerminalEmulator& emulator, const TextScreen& screen,
                       BlinkDrawing blinking, std::size_t step) {
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int column = 1; column <= TextScreen::columns; ++column) {
            const ScreenCell& want = screen.cell(row, column);
            const e2e::EmulatorCell shown = emulator.cell(row, column);
            const std::string glyph(glyph_of(want.code));
            const bool blinks = want.attribute.blink;
            const bool hidden = blinks && blinking == BlinkDrawing::Hidden;
            const int foreground = hidden ? want.attribute.background : want.attribute.foreground;
            if (shown.text != glyph || shown.pc_background() != want.attribute.background ||
                shown.blink != (blinks && blinking == BlinkDrawing::TerminalBlink) ||
                (glyph != " " && shown.pc_foreground() != foreground)) {
                fail("after step " + std::to_string(step) + " cell " + std::to_string(row) + "," +
                     std::to_string(column) + " differs from the model");
            }
        }
    }
}

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    int next(int modulo) { return empty() ? 0 : m_data[m_at++] % modulo; }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

}  // namespace
}  // namespace tamborix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamborix;
    constexpr std::size_t max_steps = 200;
    constexpr std::size_t steps_between_checks = 8;
    Input in(data, size);
    const auto& caps = terminals();
    const int terminal_rows = 25 + in.next(3) * 5;
    Renderer renderer(caps[static_cast<std::size_t>(in.next(static_cast<int>(caps.size())))],
                      terminal_rows);
    TextScreen screen;
    e2e::TerminalEmulator emulator(terminal_rows, TextScreen::columns);
    auto send = [&](const std::string& bytes) {
        check_stream(bytes);
        emulator.feed(bytes);
    };
    send(renderer.begin());
    screen.clear_screen();
    send(renderer.render(screen, screen.take_changes(), CursorVisibility::Hidden));

    for (std::size_t step = 0; step < max_steps && !in.empty(); ++step) {
        CursorVisibility cursor = CursorVisibility::Hidden;
        // Out-of-range arguments are the model's own business; only valid ones here.
        switch (in.next(10)) {
            case 0:
                screen.move_cursor(1 + in.next(25), 1 + in.next(80));
                break;
            case 1:
                screen.set_colour(in.next(32), in.next(16), std::nullopt);
                break;
            case 2:
                screen.set_colour(in.next(32), std::nullopt, std::nullopt);
                break;
            case 3: {
                std::string text(static_cast<std::size_t>(in.next(100)), ' ');
                for (char& c : text) c = static_cast<char>(in.next(256));
                screen.print_text(BasicString(text));
                break;
            }
            case 4: {
                std::string text(static_cast<std::size_t>(in.next(4)), ' ');
                for (char& c : text) c = static_cast<char>(in.next(256));
                screen.write_chars(text);
                break;
            }
            case 5:
                screen.end_line();
                break;
            case 6:
                screen.next_zone();
                break;
            case 7:
                screen.step_back();
                break;
            case 8:
                cursor = CursorVisibility::Shown;
                renderer.set_blink_drawing(in.next(2) == 0 ? BlinkDrawing::Shown
                                                           : BlinkDrawing::Hidden);
                break;
            default:
                if (in.next(8) == 0) screen.clear_screen();
                if (in.next(16) == 0) {
                    send(renderer.notice("too small", 1 + in.next(80)));
                    screen.mark_all_changed();
                }
                break;
        }
        send(renderer.render(screen, screen.take_changes(), cursor));
        if (step % steps_between_checks == 0) {
            check_shows_model(emulator, screen, renderer.blink_drawing(), step);
        }
    }
    renderer.set_blink_drawing(BlinkDrawing::TerminalBlink);
    send(renderer.render(screen, screen.take_changes(), CursorVisibility::Hidden));
    check_shows_model(emulator, screen, BlinkDrawing::TerminalBlink, max_steps);
    // The hand-back leaves the cursor at column 1 below the lowest row with a
    // glyph or a background, the terminal scrolled by one when that row is
    // past its last.
    int lowest = 0;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int column = 1; column <= TextScreen::columns; ++column) {
            const ScreenCell& cell = screen.cell(row, column);
            if (glyph_of(cell.code) != " " || cell.attribute.background != 0) lowest = row;
        }
    }
    send(renderer.finish(screen));
    const int expected_row = lowest < terminal_rows ? lowest + 1 : terminal_rows;
    const auto end_cursor = emulator.cursor();
    if (end_cursor.row != expected_row || end_cursor.column != 1 || !end_cursor.visible) {
        fail("cursor not handed back at column 1 below the lowest row drawn on");
    }
    if (emulator.title_changes() != 0 || emulator.bells() != 0)
        fail("title or bell reached the terminal");
    return 0;
}
