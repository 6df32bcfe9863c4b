// The process's terminal device: raw mode while it is held, writing all of a
// string, reading what is waiting without waiting, one wait on the terminal
// together with termination signals and window resizes. A terminal that has
// gone away is treated as a hang-up: the SIGHUP termination is requested and
// TerminationRequest thrown.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/termination.h"

namespace tamborix {

struct WindowSize {
    int rows = 0;
    int columns = 0;
};

// The window's size from the terminal itself; nullopt when it reports none.
std::optional<WindowSize> window_size_of(int fd);

// What arrived since the last look: a resize, a stop request (SIGTSTP), a
// continue after a stop (SIGCONT).
using TtyEvents = TerminalSignals;

class Tty {
  public:
    // Puts the terminal into raw mode (no echo, no line editing, no signal
    // keys, no CR/LF translation), silences standard error while it is a
    // terminal, and watches SIGWINCH, SIGTSTP and SIGCONT. A fault signal
    // (SIGSEGV, SIGABRT, ...) while it is held writes the fault hand-back
    // and puts the modes back before the signal ends the process. The
    // descriptors must be terminals.
    Tty(int input_fd, int output_fd);
    ~Tty();
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;

    std::optional<WindowSize> window_size() const { return window_size_of(m_output); }

    void write_all(std::string_view bytes);
    // For handing back: never throws, gives up on a terminal that is gone
    // or stays blocked.
    bool try_write_all(std::string_view bytes) noexcept;
    // Whatever input is waiting; empty when none.
    std::string read_available();
    // Returns when input may be waiting, the window was resized, a
    // termination signal arrived, or the timeout passed (none: no timeout).
    void wait(std::optional<std::chrono::nanoseconds> timeout);
    TtyEvents take_events();
    // The bytes a fault handler writes to hand the terminal back.
    void set_fault_hand_back(std::string_view bytes);
    // Gives the modes back and stops the process; once it is continued,
    // takes raw mode again (from the modes found then).
    void stop();
    // Raw mode again after the process was stopped and continued from
    // outside (SIGSTOP), whatever the modes became meanwhile.
    void take_raw_mode_again();

    // Gives everything back as it was found. Safe to call more than once.
    void restore() noexcept;

  private:
    [[noreturn]] void gone();
    void hold();
    void release() noexcept;

    int m_input;
    int m_output;
    termios m_saved{};
    int m_saved_stderr = -1;
    bool m_held = false;
};

}  // namespace tamborix
