// Listing another month, chosen by typing it.
#include "app/screens/program.h"
#include "app/screens/screen_constants.h"

namespace tamborix {

namespace {

// A text comparison with "12": "01" to "12", "1", "0" and the empty entry
// pass, "2" to "9", "13" and "120" do not. December with a day ("12/25")
// passes too, as every other month with a day does: "12" followed by
// anything but a digit.
bool month_entry_accepted(const BasicString& entry) {
    if (compare_strings(entry, "12") != StringCompareResult::Greater) return true;
    const std::string_view typed = entry.bytes();
    return typed.size() > 2 && typed.starts_with("12") && (typed[2] < '0' || typed[2] > '9');
}

}  // namespace

Screen Program::run_month_search() {
    for (;;) {
        reset_program();
        m_console.clear_screen();
        m_state.month_entry =
            m_console.enter_line(BasicString("SELECT MONTH (1-12): "), LineEnd::NewRow);
        if (!month_entry_accepted(m_state.month_entry)) {
            m_speaker.sound_beep();
            continue;
        }
        m_files.close_file(file_number::occasions);
        const bool has_file = open_occasion_file_for_listing();
        return AnnouncementListing{m_state.month_entry, has_file};
    }
}

}  // namespace tamborix
