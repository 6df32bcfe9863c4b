// A screen presented the way the console presents it: after every
// operation the renderer's bytes go to a terminal emulator, and the bytes of
// the latest operations are kept for inspection.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "console/renderer.h"
#include "console/text_screen.h"
#include "e2e/terminal_emulator.h"
#include "runtime/cp437.h"

namespace tamborix {

class PresentedScreen {
  public:
    explicit PresentedScreen(TerminalCapabilities caps, int terminal_rows = TextScreen::rows)
        : m_renderer(std::move(caps), terminal_rows),
          m_emulator(terminal_rows, TextScreen::columns) {
        send(m_renderer.begin());
        m_screen.take_changes();  // the terminal keeps its content until drawn
    }

    TextScreen& screen() { return m_screen; }
    Renderer& renderer() { return m_renderer; }
    e2e::TerminalEmulator& emulator() { return m_emulator; }

    // Bytes sent since the last call.
    std::string take_sent() { return std::exchange(m_sent, {}); }

    void present(CursorVisibility cursor = CursorVisibility::Hidden) {
        send(m_renderer.render(m_screen, m_screen.take_changes(), cursor));
        if (m_on_present) m_on_present();
    }
    void on_present(std::function<void()> check) { m_on_present = std::move(check); }
    void finish() { send(m_renderer.finish(m_screen)); }
    void send(const std::string& bytes) {
        m_emulator.feed(bytes);
        m_sent += bytes;
    }

    // The console's operations, each presented.
    void clear_screen() {
        m_screen.clear_screen();
        present();
    }
    void set_colour(std::optional<long> fg, std::optional<long> bg = std::nullopt) {
        m_screen.set_colour(fg, bg, std::nullopt);
        present();
    }
    void move_cursor(long row, long column) {
        m_screen.move_cursor(row, column);
        present();
    }
    void write_chars(std::string_view bytes) {
        m_screen.write_chars(bytes);
        present();
    }
    void print_text(std::string_view text) {
        m_screen.print_text(BasicString(text));
        present();
    }
    void print_number(float value) {
        m_screen.print_number(value);
        present();
    }
    void next_zone() {
        m_screen.next_zone();
        present();
    }
    void end_line() {
        m_screen.end_line();
        present();
    }

  private:
    TextScreen m_screen;
    Renderer m_renderer;
    e2e::TerminalEmulator m_emulator;
    std::string m_sent;
    std::function<void()> m_on_present;
};

// Every cell the emulator shows against the model: the glyph and the
// background everywhere, the foreground where there is a glyph. Blinking
// cells drawn by the program are shown (their colour) or hidden (the
// background's colour), without the terminal's blink; after the end they
// carry the terminal's blink.
inline ::testing::AssertionResult shows_model(const e2e::TerminalEmulator& emulator,
                                              const TextScreen& screen,
                                              BlinkDrawing blinking = BlinkDrawing::Shown) {
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int column = 1; column <= TextScreen::columns; ++column) {
            const ScreenCell& want = screen.cell(row, column);
            const e2e::EmulatorCell shown = emulator.cell(row, column);
            const std::string glyph(glyph_of(want.code));
            const bool blank = glyph == " ";
            const bool blinks = want.attribute.blink;
            const bool hidden = blinks && blinking == BlinkDrawing::Hidden;
            const int foreground = hidden ? want.attribute.background : want.attribute.foreground;
            const bool terminal_blink = blinks && blinking == BlinkDrawing::TerminalBlink;
            if (shown.text != glyph || shown.pc_background() != want.attribute.background ||
                shown.blink != terminal_blink ||
                (!blank && (shown.pc_foreground() != foreground || (hidden && shown.bold)))) {
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << ": shows '" << shown.text << "' fg "
                       << shown.pc_foreground().value_or(-1) << " bg "
                       << shown.pc_background().value_or(-1) << " blink " << shown.blink
                       << ", model '" << glyph << "' fg " << int(want.attribute.foreground)
                       << " bg " << int(want.attribute.background) << " blink "
                       << want.attribute.blink << ", blinking drawn " << static_cast<int>(blinking);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline void print_at(PresentedScreen& s, int row, int column, std::string_view text) {
    s.move_cursor(row, column);
    s.print_text(text);
}

// One step of the main menu's count-up: the red line over itself, the count.
inline void count_up_step(PresentedScreen& s, int count) {
    s.move_cursor(11, 20);
    s.set_colour(4);
    s.print_text("COUNT-UP TO 200 IN PROGRESS---->");
    s.end_line();
    s.set_colour(15);
    s.move_cursor(11, 56);
    s.print_number(static_cast<float>(count));
    s.end_line();
}

}  // namespace tamborix
