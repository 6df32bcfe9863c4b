// The program driven as a user drives it, for the hardening tests: the real
// binary on a pseudo-terminal in a working directory chosen by the test, with
// helpers to reach its screens and to write and read its occasion file.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/terminal_harness.h"
#include "support/occasion_lines.h"
#include "support/program_texts.h"
#include "support/temporary_directory.h"

namespace tamborix::reliability {

using namespace std::chrono_literals;
using e2e::Key;
using e2e::LaunchOptions;
using e2e::TerminalSession;

using test_support::confirm_prompt;
using test_support::date_prompt;
using test_support::delete_heading;
using test_support::entry_menu_text;
using test_support::exists;
using test_support::main_menu_text;
using test_support::name_prompt;
using test_support::occasion_file;
using test_support::occasion_prompt;
using test_support::offer_question;
using test_support::record_line;
using test_support::temporary_file;
using test_support::write_file;

// Dates from the local calendar when the test runs, as "MM/DD".
// In this month but never today (so no tune plays in the listing).
std::string date_in_this_month();
// In another month: never listed at the start.
std::string date_in_other_month();

using e2e::read_file;
using test_support::directory_entries;

// Mounting and changing file flags need root.
bool running_as_root();

// The program's own path in the build.
const std::string& program_path();

// A launcher that runs a program with SIGHUP blocked, so that only its
// reads and writes can tell it that the terminal has gone.
const std::string& hang_up_blocking_launcher();

// One running copy of the program. `prefix` goes before the program on the
// command line (a launcher such as setpriv).
class Copy {
  public:
    explicit Copy(const std::string& directory, std::vector<std::string> prefix = {},
                  std::string terminal = "xterm-256color");

    TerminalSession& session() { return *m_session; }
    const TerminalSession& session() const { return *m_session; }
    void send(std::string_view bytes) { m_session->send(bytes); }

    std::string row(int row) const { return m_session->row_codes(row); }
    // The first row holding the text anywhere.
    std::optional<int> row_with(std::string_view text) const;
    bool wait_for_row_with(std::string_view text,
                           std::chrono::milliseconds timeout = e2e::default_timeout);
    // Rows 7 to 25 blank under the entry screen's menu on row 6.
    bool shows_fresh_entry_screen() const;

    // The listing has ended and the main menu waits for a key.
    bool wait_for_main_menu();
    // From the main menu to the occasion entry screen.
    bool open_entry_screen();
    // From the entry screen through the adding dialogue up to its question.
    bool fill_in_record(std::string_view name, std::string_view date, std::string_view occasion);
    // Answers "Y" and waits for the entry screen drawn afresh.
    bool confirm_record();
    // From the entry screen to the delete dialogue's name entry.
    bool open_delete_dialogue();
    // Types the name; true once the first matching record is offered.
    bool offer_for(std::string_view name);

    // The run-time error report "Error N at pgm-ctr: ..." somewhere on the screen.
    bool wait_for_error_report(int number);

  private:
    std::unique_ptr<TerminalSession> m_session;
};

}  // namespace tamborix::reliability
