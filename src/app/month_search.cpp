// Listing another month, chosen by typing it.
#include "app/program.h"
#include "app/screen_constants.h"

namespace tamborix {

Screen Program::run_month_search() {
    for (;;) {
        reset_program();
        m_state.listing_row = listing::heading_row;
        m_console.clear_screen();
        m_state.month_entry =
            m_console.enter_line(BasicString("SELECT MONTH (1-12): "), LineEnd::NewRow);
        // A text comparison: "1" to "12" with a leading zero, "1" and the
        // empty entry pass; "2" to "9" do not.
        if (compare_strings(m_state.month_entry, "12") == StringCompareResult::Greater) {
            m_speaker.sound_beep();
            continue;
        }
        m_files.close_file(file_number::occasions);
        m_listing_has_file = open_occasion_file_for_listing();
        m_listing_reference = m_state.month_entry;
        m_listing_tunes = false;
        return Screen::AnnouncementListing;
    }
}

}  // namespace tamborix
