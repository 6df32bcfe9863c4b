// A console over the screen model alone, for running the screens inside a
// test: keys come from a script, nothing reaches a terminal.
#pragma once

#include <deque>
#include <stdexcept>
#include <string_view>

#include "console/console.h"
#include "console/line_entry.h"

namespace tamborix::screens_test {

// Thrown when a screen waits for a key and the script has none left.
class KeysRanOut : public std::runtime_error {
  public:
    KeysRanOut() : std::runtime_error("the screens waited for a key the script does not have") {}
};

class ModelConsole final : public Console {
  public:
    // The keys typed, in order, each byte a character key ('\r' Enter,
    // '\x1b' Escape).
    explicit ModelConsole(std::string_view keys) {
        for (const char c : keys) m_keys.push_back(static_cast<std::uint8_t>(c));
    }

    const TextScreen& model() const { return m_screen; }

    void clear_screen() override { m_screen.clear_screen(); }
    void set_colour(std::optional<long> foreground, std::optional<long> background,
                    std::optional<long> border, Where where) override {
        m_screen.set_colour(foreground, background, border, where);
    }
    void move_cursor(long row, long column, Where where) override {
        m_screen.move_cursor(row, column, where);
    }
    void write_chars(std::string_view bytes) override { m_screen.write_chars(bytes); }
    void print_text(const BasicString& text) override { m_screen.print_text(text); }
    void print_number(float value) override { m_screen.print_number(value); }
    void next_zone() override { m_screen.next_zone(); }
    void end_line() override { m_screen.end_line(); }

    BasicString poll_key() override {
        if (m_keys.empty()) return BasicString();
        const char byte = static_cast<char>(take());
        return BasicString(std::string_view(&byte, 1));
    }
    BasicString enter_line(const std::optional<BasicString>& prompt, LineEnd line_end) override {
        LineEntry entry(m_screen, prompt);
        for (;;) {
            if (m_keys.empty()) throw KeysRanOut();
            if (entry.feed(KeyEvent{KeyEvent::Kind::Character, take()})) break;
        }
        if (line_end == LineEnd::NewRow) m_screen.end_line();
        return entry.result();
    }
    void wait_for_input() override {
        if (m_keys.empty()) throw KeysRanOut();
    }
    void check_break() override {}
    // Nothing goes on meanwhile: the wait is the clock's alone. A picture is
    // drawn with nothing waiting between its operations.
    void idle_until(Clock& clock, ClockTime until) override {
        if (m_holds > 0) throw std::logic_error("the screens waited inside one picture");
        clock.sleep_until(until);
    }
    void restore() noexcept override {}
    void hold_presents() override { ++m_holds; }
    void let_go_presents(bool) override { --m_holds; }

  private:
    std::uint8_t take() {
        const std::uint8_t key = m_keys.front();
        m_keys.pop_front();
        return key;
    }

    TextScreen m_screen;
    std::deque<std::uint8_t> m_keys;
    int m_holds = 0;
};

}  // namespace tamborix::screens_test
