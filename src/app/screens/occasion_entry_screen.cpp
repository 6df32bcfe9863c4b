// The occasion entry screen and the dialogue that adds an occasion.
#include "app/screens/program.h"
#include "app/screens/screen_constants.h"

namespace tamborix {

namespace {

// Compares the whole string, so the empty result of a poll without a key matches neither letter.
bool is_key(const BasicString& key, const char* upper, const char* lower) {
    return key == BasicString(upper) || key == BasicString(lower);
}

// Compares as text by position, so both parts need two digits: "12/25" passes, "1/05" fails
// because its third character is "0", and "13/01" fails because "13" sorts after "12". An empty
// entry has no slash and fails as well.
bool is_accepted_date(const BasicString& date) {
    return compare_strings(middle_part(date, 3, 1), "/") == StringCompareResult::Equal &&
           compare_strings(left_part(date, 2), "12") != StringCompareResult::Greater &&
           compare_strings(right_part(date, 2), "31") != StringCompareResult::Greater;
}

}  // namespace

Screen Program::run_occasion_entry_screen() {
    auto& s = m_state;
    // Also closes the file that a confirmed entry has just been written to, before it is opened
    // again below.
    reset_program();
    m_console.clear_screen();
    m_console.set_colour(colour::bright_white, {}, {});
    using namespace entry_screen;
    print_line_at(1, banner_column, repeat_char(banner_width, glyph::star));
    print_line_at(2, banner_column, "*   OCCASION ENTRY PROGRAM   *");
    print_line_at(3, banner_column, repeat_char(banner_width, glyph::star));
    // Must follow the reset, which would close it again. The file stays open when a dialogue is
    // chosen: adding writes through this number, and deletion closes it before replacing the file.
    m_files.open_file(file_number::occasions, occasion_file_name, FileMode::Append);
    print_line_at(menu_row, 1, "(A)dd name, (D)elete name, ESCape to exit");
    for (;;) {
        s.entry_key = m_console.poll_key();
        if (is_key(s.entry_key, "A", "a")) return AddingDialogue{};
        if (is_key(s.entry_key, "D", "d")) return DeleteDialogue{};
        if (s.entry_key == char_string(glyph::escape)) {
            m_files.close_all_files();
            return StartScreen{};
        }
        // Waits just when no key was there; after an unknown key the loop polls again at once.
        if (s.entry_key.empty()) m_console.wait_for_input();
    }
}

// Collects the record in a local variable and writes it on confirmation, so a rejected entry
// leaves nothing in the file.
Screen Program::run_adding_dialogue() {
    auto& s = m_state;
    OccasionRecord entered;
    entered.name = m_console.enter_line(BasicString("Full Name of person:"), LineEnd::NewRow);
    // Asks again at the same row and column until the date is accepted.
    do {
        m_console.move_cursor(entry_screen::date_row, entry_screen::date_column);
        entered.date =
            m_console.enter_line(BasicString("DATE TO REMEMBER: (MM/DD) "), LineEnd::NewRow);
    } while (!is_accepted_date(entered.date));
    m_console.move_cursor(entry_screen::occasion_row, entry_screen::occasion_column);
    entered.occasion =
        m_console.enter_line(BasicString("OCASSION FOR ABOVE DATE: "), LineEnd::NewRow);
    if (entered.occasion.empty()) entered.occasion = "NONE";
    for (;;) {
        m_console.end_line();
        s.confirm_answer = m_console.enter_line(BasicString("IS ABOVE INFORMATION CORRECT (Y/N)  "),
                                                LineEnd::NewRow);
        // Takes a capital Y or N alone; another answer, an empty one included, repeats the
        // question on a new row.
        if (s.confirm_answer == BasicString("Y")) {
            m_console.clear_screen();
            m_files.write_record(file_number::occasions, entered);
            m_console.end_line();
            // The file is left open here, and the entry screen's reset closes it.
            return OccasionEntryScreen{};
        }
        if (s.confirm_answer == BasicString("N")) {
            m_files.close_file(file_number::occasions);
            return OccasionEntryScreen{};
        }
    }
}

}  // namespace tamborix
