// Runs a program on a pseudo-terminal the way a user meets it, with all of
// its output fed into a terminal emulator. Tests send bytes and keys, wait
// until the screen shows what they expect (never a fixed sleep), and read
// back cells, the cursor, the raw output and the exit status.
//
//   TerminalSession s({program, "scenario"});
//   ASSERT_TRUE(s.wait_for_text(1, "READY"));
//   s.press(Key::F1);
//   EXPECT_EQ(s.wait_for_exit(), 0);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/terminal_emulator.h"
#include "support/temporary_directory.h"

namespace tamborix::e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds default_timeout = 10s;

struct LaunchOptions {
    // The program first; found on PATH if it has no '/'.
    LaunchOptions(std::initializer_list<std::string> program_and_arguments)
        : arguments(program_and_arguments) {}
    explicit LaunchOptions(std::vector<std::string> program_and_arguments)
        : arguments(std::move(program_and_arguments)) {}

    LaunchOptions& with_size(int rows_, int columns_) {
        rows = rows_;
        columns = columns_;
        return *this;
    }
    LaunchOptions& with_terminal(std::string type) {
        terminal_type = std::move(type);
        return *this;
    }
    LaunchOptions& with_environment(std::string name, std::string value) {
        environment.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    LaunchOptions& in_directory(std::string path) {
        working_directory = std::move(path);
        return *this;
    }

    std::vector<std::string> arguments;
    // Added to (or replacing) the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    std::string working_directory;  // empty: the test's own
    int rows = 25;
    int columns = 80;
    std::string terminal_type = "xterm-256color";
};

class TerminalSession {
  public:
    explicit TerminalSession(const LaunchOptions& options);
    // A program still running is killed.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // What the terminal shows, as of the output read so far.
    const TerminalEmulator& screen() const { return m_emulator; }
    EmulatorCell cell(int row, int column) const { return m_emulator.cell(row, column); }
    std::string row_codes(int row) const { return m_emulator.row_codes(row); }
    EmulatorCursor cursor() const { return m_emulator.cursor(); }
    // Every byte the program wrote, in order.
    const std::string& output() const { return m_output; }

    // To the program, as typed. Output is read meanwhile, so a program
    // blocked on writing cannot block the test; gives up (and says so) when
    // the program takes nothing for a while.
    void send(std::string_view bytes);
    void press(Key key);

    // Reads output until the predicate holds, asking it again at least every
    // 50 ms, output or not; false if it still does not hold when the timeout
    // has passed or the program's output has ended. Then what it waited for
    // and the screen go to standard error.
    bool wait_until(const std::function<bool(const TerminalSession&)>& predicate,
                    std::chrono::milliseconds timeout = default_timeout,
                    std::string_view waited_for = "what the test expects on the screen");
    // Reads whatever output comes within the time, expecting nothing.
    void read_output_for(std::chrono::milliseconds time);
    // The row's code page 437 text contains the text.
    bool wait_for_text(int row, std::string_view text,
                       std::chrono::milliseconds timeout = default_timeout);
    // The program blinks the cell by itself: within the timeout the cell is
    // seen in the colour, then hidden (its glyph in its background's
    // colour), then in the colour again, never with the terminal's blink.
    // An empty string when it was, else what was not seen.
    std::string wait_for_blinking(int row, int column, int colour,
                                  std::chrono::milliseconds timeout = default_timeout);
    // Reads the rest of the output and the exit status: the program's own, or
    // 128 + the signal that ended it. nullopt if it has not ended in time,
    // reported as above.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = default_timeout);

    // The screen as text, one numbered row a line, and the cursor: for the
    // messages of tests that fail.
    std::string screen_dump() const;
    // What was waited for, for how long, and the screen, on standard error.
    void report_timeout(std::string_view waited_for, std::chrono::milliseconds timeout) const;

    void resize(int rows, int columns);
    void signal(int signal_number) const;
    // The terminal goes away: the pseudo-terminal's master side is closed.
    void hang_up();
    pid_t pid() const { return m_pid; }
    // The program's side of the pseudo-terminal, such as /dev/pts/3.
    std::string terminal_name() const;
    // The first child of the program (of a shell, the command it runs);
    // nullopt when it has none.
    std::optional<pid_t> child_pid() const;

  private:
    // Reads what the program wrote within the timeout; false once its side
    // of the terminal is closed.
    bool pump(std::chrono::milliseconds timeout);
    void write_to_program(std::string_view bytes);

    TerminalEmulator m_emulator;
    std::string m_output;
    int m_master = -1;
    pid_t m_pid = -1;
    bool m_output_ended = false;
    bool m_feeding = false;
    std::optional<int> m_status;
};

// A file's bytes exactly as they are on disk.
std::string read_file(const std::string& path);

// The suites' one temporary directory, under the name they know it by.
using TemporaryDirectory = test_support::TemporaryDirectory;

}  // namespace tamborix::e2e
