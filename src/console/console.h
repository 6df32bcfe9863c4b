// The console the screens use: the text screen, presented on the terminal
// after every operation (or once for a picture of several), and the keyboard
// with line entry and the break key.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "runtime/basic_string.h"
#include "runtime/wait.h"

namespace tamborix {

enum class LineEnd { NewRow, StayOnLine };

// Why the terminal could not be taken over; main prints it and exits non-zero.
class ConsoleUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Its idle work, done in every wait of the program, reads the keys as they
// arrive and keeps blinking cells blinking.
class Console : public IdleWork {
  public:
    using Where = std::source_location;

    ~Console() override = default;

    // Screen operations; each one's effect is on the terminal when it returns,
    // unless presents are held.
    virtual void clear_screen() = 0;
    virtual void set_colour(std::optional<long> foreground, std::optional<long> background,
                            std::optional<long> border, Where where = Where::current()) = 0;
    virtual void move_cursor(long row, long column, Where where = Where::current()) = 0;
    virtual void write_chars(std::string_view bytes) = 0;
    // Check points for the break key, then the printed item.
    virtual void print_text(const BasicString& text) = 0;
    virtual void print_number(float value) = 0;
    virtual void next_zone() = 0;
    virtual void end_line() = 0;

    // Never waits. Empty, one byte, or 0 and an extended code.
    virtual BasicString poll_key() = 0;
    // Prompt (if any) and "? ", edit until Enter, then the first item.
    virtual BasicString enter_line(const std::optional<BasicString>& prompt, LineEnd line_end) = 0;
    // Blocks until a key may be waiting (or a signal arrived); used between
    // polls by loops that do nothing else, so they cost no CPU.
    virtual void wait_for_input() = 0;
    // The reset's check point: a pending break request ends the program.
    virtual void check_break() = 0;

    // Hands the terminal back as it was found; the screen stays, the cursor
    // goes to the screen's cursor and is shown. Safe to call more than once.
    virtual void restore() noexcept = 0;

    // While presents are held (see OnePicture), screen operations change the
    // screen without presenting it; a wait or a line entry still presents.
    virtual void hold_presents() = 0;
    // Lets one hold go; letting the last one go presents, when `present`.
    virtual void let_go_presents(bool present) = 0;
};

// The screen operations made while it lives reach the terminal together, as
// one picture, when it ends: for drawing that nothing waits or sounds
// between. An exception going through leaves the picture to the next
// present (the hand-back at the end draws it too).
class OnePicture {
  public:
    explicit OnePicture(Console& console)
        : m_console(console), m_exceptions(std::uncaught_exceptions()) {
        m_console.hold_presents();
    }
    ~OnePicture() noexcept(false) {
        m_console.let_go_presents(std::uncaught_exceptions() == m_exceptions);
    }
    OnePicture(const OnePicture&) = delete;
    OnePicture& operator=(const OnePicture&) = delete;

  private:
    Console& m_console;
    int m_exceptions;
};

// Takes over the process's terminal (standard input and output). Throws
// ConsoleUnavailable when they are not a terminal or it is smaller than 80x25.
std::unique_ptr<Console> open_terminal_console();

}  // namespace tamborix
