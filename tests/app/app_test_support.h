// The program as a user meets it: the real binary on a pseudo-terminal in a
// working directory of its own, with its occasion file written before and
// read back after, byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/terminal_harness.h"
#include "support/occasion_lines.h"
#include "support/program_texts.h"
#include "support/screen_rows.h"

namespace tamborix::app_test {

using namespace std::chrono_literals;
using e2e::EmulatorCell;
using e2e::Key;
using e2e::TerminalSession;

using test_support::confirm_prompt;
using test_support::count_up_text;
using test_support::date_prompt;
using test_support::Dates;
using test_support::dates_of_today;
using test_support::end_of_data;
using test_support::month_prompt;
using test_support::name_prompt;
using test_support::occasion_file;
using test_support::occasion_prompt;
using test_support::record_line;
using test_support::temporary_file;
inline const std::string& delete_question = test_support::offer_question;
inline const std::string& menu_text = test_support::main_menu_text;

// The environment that makes the program's calendar show a chosen day
// ("2027-02-28"), at noon, through libfaketime; its monotonic clock, which
// paces the sound, stays real.
std::vector<std::pair<std::string, std::string>> pinned_date(const std::string& day);

using test_support::blank_row;
using test_support::listing_heading;
using test_support::listing_row;
using test_support::nth_row;
using test_support::padded;

class AppTest : public ::testing::Test {
  protected:
    void write_occasions(std::string_view bytes) const { write_file(occasion_file, bytes); }
    void write_file(const std::string& name, std::string_view bytes) const;
    std::string occasions() const { return e2e::read_file(m_directory.file(occasion_file)); }
    bool exists(const std::string& name) const;
    // The file's inode: a file written anew and renamed over gets another.
    unsigned long inode_of(const std::string& name) const;

    TerminalSession& start();
    // The program with these arguments and added environment.
    TerminalSession& start(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment);
    TerminalSession& session() { return *m_session; }

    // The environment for a sound device that writes what the program plays
    // into captured_sound_file(), a WAV file complete once the program ends.
    std::vector<std::pair<std::string, std::string>> capture_sound() const;
    std::string captured_sound_file() const { return m_directory.file("sound.wav"); }

    // Cells of a row as code page 437 bytes, from the column on.
    std::string text(int row, int column, std::size_t length) const;
    std::string row(int row) const { return m_session->row_codes(row); }
    EmulatorCell cell(int row, int column) const { return m_session->cell(row, column); }
    // The row holds the text from the column on.
    bool shows(int row, int column, std::string_view wanted) const;
    bool wait_for(int row, int column, std::string_view wanted,
                  std::chrono::milliseconds timeout = e2e::default_timeout);

    // The first row that holds the text anywhere.
    std::optional<int> row_with(std::string_view wanted) const;
    bool wait_for_row_with(std::string_view wanted,
                           std::chrono::milliseconds timeout = e2e::default_timeout);
    // The occasion entry screen drawn afresh: its menu on row 6, nothing below.
    bool wait_for_fresh_entry_screen();

    // The number the count-up shows on the row (from column 56), if any.
    std::optional<int> count_on(int row) const;
    bool wait_for_count(int row, int at_least, std::chrono::milliseconds timeout = 30s);

    // The program's output from the start replayed into a second terminal,
    // one control sequence at a time: that terminal at the first moment the
    // predicate held once the first `from` bytes were in, or null. Screens
    // shown only briefly are seen so, however the output was read.
    std::unique_ptr<e2e::TerminalEmulator> first_moment(
        std::size_t from, const std::function<bool(const e2e::TerminalEmulator&)>& predicate) const;
    // The start screen's title was shown after the first `from` bytes.
    bool title_shown_since(std::size_t from) const;

    // Each printed cell of the text on the row is in the colour; blinking
    // text is seen to blink (shown and hidden in turn).
    void expect_colour(int row, int column, std::size_t length, int colour, bool blink);

    Dates m_dates = dates_of_today();
    e2e::TemporaryDirectory m_directory;
    std::unique_ptr<TerminalSession> m_session;
};

}  // namespace tamborix::app_test
