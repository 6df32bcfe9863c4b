/*
 * Starts the program in a terminal session and leads it through its screens. Copy owns the
 * session; its steps send keys, then wait for the text or blank rows that show the program has
 * arrived, and return whether that happened. The steps build on each other: open_entry_screen
 * comes before fill_in_record or open_delete_dialogue, and those before confirm_record and
 * offer_for.
 */
#include "reliability/reliability_support.h"

#include <unistd.h>

namespace tamborix::reliability {

namespace {
constexpr const char* fresh_entry_screen =
    "the occasion entry screen drawn afresh: its menu on row 6, rows 7 to 25 blank";
}  // namespace

std::string date_in_this_month() {
    return test_support::dates_of_today().this_month_other_day();
}

std::string date_in_other_month() {
    // Every month has a day 15, so the date is valid whichever month is chosen.
    return test_support::dates_of_today().other_month + "/15";
}

bool running_as_root() {
    return ::geteuid() == 0;
}

const std::string& program_path() {
    static const std::string path = TAMBORIX_PROGRAM;
    return path;
}

const std::string& hang_up_blocking_launcher() {
    static const std::string path = TAMBORIX_HANG_UP_BLOCKING_LAUNCHER;
    return path;
}

Copy::Copy(const std::string& directory, std::vector<std::string> prefix, std::string terminal) {
    // The program goes last, so a launcher in the prefix receives it as its argument; an empty
    // prefix runs the program directly.
    prefix.push_back(program_path());
    m_session = std::make_unique<TerminalSession>(LaunchOptions(std::move(prefix))
                                                      .in_directory(directory)
                                                      .with_terminal(std::move(terminal)));
}

std::optional<int> Copy::row_with(std::string_view text) const {
    for (int r = 1; r <= 25; ++r) {
        if (row(r).find(text) != std::string::npos) return r;
    }
    return std::nullopt;
}

bool Copy::wait_for_row_with(std::string_view text, std::chrono::milliseconds timeout) {
    return m_session->wait_until([&](const TerminalSession&) { return row_with(text).has_value(); },
                                 timeout, "a row to show '" + std::string(text) + "'");
}

bool Copy::shows_fresh_entry_screen() const {
    // rfind from position 0 is a prefix test: the menu text must begin the row, and whatever
    // follows it is ignored.
    if (row(6).rfind(entry_menu_text, 0) != 0) return false;
    for (int r = 7; r <= 25; ++r) {
        if (row(r).find_first_not_of(' ') != std::string::npos) return false;
    }
    return true;
}

bool Copy::wait_for_main_menu() {
    return wait_for_row_with(main_menu_text);
}

bool Copy::open_entry_screen() {
    send("u");
    return m_session->wait_until([&](const TerminalSession&) { return shows_fresh_entry_screen(); },
                                 e2e::default_timeout, fresh_entry_screen);
}

bool Copy::fill_in_record(std::string_view name, std::string_view date, std::string_view occasion) {
    send("a");
    // Each answer is sent only once its prompt shows, and the first missing prompt ends the
    // dialogue with false. On success the question is still unanswered, for confirm_record.
    if (!m_session->wait_for_text(7, name_prompt)) return false;
    send(std::string(name) + "\r");
    if (!m_session->wait_for_text(8, date_prompt)) return false;
    send(std::string(date) + "\r");
    if (!m_session->wait_for_text(9, occasion_prompt)) return false;
    send(std::string(occasion) + "\r");
    return m_session->wait_for_text(11, confirm_prompt);
}

bool Copy::confirm_record() {
    send("Y\r");
    // The prompts fill_in_record waited for stand on rows 7, 8, 9 and 11, so this cannot succeed
    // until they have been cleared.
    return m_session->wait_until([&](const TerminalSession&) { return shows_fresh_entry_screen(); },
                                 e2e::default_timeout, fresh_entry_screen);
}

bool Copy::open_delete_dialogue() {
    send("d");
    return m_session->wait_until(
        [&](const TerminalSession&) {
            // Both rows are required, so a heading drawn before its entry line does not end the
            // wait early.
            return row(14).rfind(delete_heading, 0) == 0 && row(15).rfind("? ", 0) == 0;
        },
        e2e::default_timeout, "the delete dialogue's heading on row 14 and its entry on row 15");
}

bool Copy::offer_for(std::string_view name) {
    send(std::string(name) + "\r");
    return m_session->wait_for_text(18, offer_question);
}

bool Copy::wait_for_error_report(int number) {
    // The text after the number keeps error 5 from matching a report of error 57.
    return wait_for_row_with("Error " + std::to_string(number) + " at pgm-ctr: ");
}

}  // namespace tamborix::reliability
