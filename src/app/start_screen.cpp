// The start screen and the announcement listing of one month, which the
// month search shares.
#include <algorithm>
#include <cmath>

#include "app/program.h"
#include "runtime/system_date.h"

namespace tamborix {

namespace {

constexpr int heading_row = 5;
// The lowest row a record may take: below it come the closing line, the menu
// and the count-up line, which must all stay on the screen without scrolling.
constexpr int last_record_row = 17;

}  // namespace

Screen Program::run_start_screen() {
    m_console.clear_screen();
    m_console.set_colour(15, 0, 0);
    reset_program();
    m_console.set_colour(31, 0, 0);
    m_console.move_cursor(2, 30);
    m_console.print_text("TAMBORIX");
    m_console.end_line();
    m_console.end_line();
    m_state.pause_counter = 500;
    pause(m_pauses.start_pause);
    m_state.listing_row = heading_row;
    m_console.set_colour(15, {}, {});
    m_console.end_line();
    m_console.end_line();
    m_listing_has_file = open_occasion_file_for_listing();
    m_listing_reference = system_date_string();
    m_listing_tunes = true;
    return Screen::AnnouncementListing;
}

// A first run has no occasion file yet: the listing is then simply empty.
bool Program::open_occasion_file_for_listing() {
    if (!m_files.file_exists(occasion_file_name)) return false;
    m_files.open_file(1, occasion_file_name, FileMode::Input);
    return true;
}

Screen Program::run_announcement_listing() {
    auto& s = m_state;
    m_console.clear_screen();
    m_console.set_colour(15, 0, 0);
    m_console.print_text("SPECIAL DATE ANNOUNCEMENT ON FOLLOWING PERSON(S):");
    m_console.end_line();

    const auto print_border = [&](long row, long left, long right) {
        m_console.move_cursor(row, 1);
        m_console.print_text(repeat_char(1, left));
        m_console.print_text(repeat_char(77, 205));
        m_console.print_text(repeat_char(1, right));
        m_console.end_line();
    };
    print_border(2, 201, 187);
    print_line_at(3, 1, repeat_char(1, 186));
    print_line_at(3, 8, "NAME");
    print_line_at(3, 32, "DATE");
    print_line_at(3, 62, "OCCASION");
    print_line_at(3, 79, repeat_char(1, 186));
    print_border(4, 200, 188);
    m_console.end_line();

    const BasicString month = left_part(m_listing_reference, 2);
    const BasicString day = middle_part(m_listing_reference, 4, 2);
    OccasionRecord record;  // its strings serve every record of the listing
    for (;;) {
        if (m_listing_has_file) m_files.pass_records_outside_month(1, month);
        if (!m_listing_has_file || m_files.at_end_of_file(1)) {
            m_files.close_all_files();
            break;
        }
        m_files.read_record_into(1, record);
        s.record_name = record.name;
        s.record_date = record.date;
        s.record_occasion = record.occasion;
        if (compare_strings(left_part(s.record_date, 2), month) != StringCompareResult::Equal)
            continue;
        const bool today =
            compare_strings(right_part(s.record_date, 2), day) == StringCompareResult::Equal;
        if (today) {
            m_console.set_colour(31, {}, {});
            if (m_listing_tunes) {
                m_speaker.play_tune("t120 l4 mfmn");
                m_speaker.play_tune("t90 b-8 b-8 a f g f2");
            }
        }
        print_listing_record();
        m_console.set_colour(15, {}, {});
    }

    s.listing_row += 1;
    m_console.end_line();
    m_console.move_cursor(std::lround(s.listing_row), 26);
    m_console.set_colour(31, {}, {});
    m_console.print_text("***END OF DATA***");
    m_console.end_line();
    m_console.set_colour(7, {}, {});
    m_files.close_file(1);
    return Screen::MainMenu;
}

void Program::print_listing_record() {
    auto& s = m_state;
    if (s.listing_row + 1 > last_record_row) {
        // The month has more records than fit above the menu: scroll the
        // screen up one row as a console does, so this record takes the
        // lowest record row and the heading moves off the top first.
        m_console.move_cursor(TextScreen::last_scroll_row, 1);
        m_console.end_line();
    } else {
        s.listing_row += 1;
    }
    m_speaker.sound_tone(2000, 1);
    m_speaker.sound_tone(1000, 1);
    // A name longer than the filler's 32 columns simply gets no filler.
    s.dash_count = 32 - static_cast<float>(string_length(s.record_name));
    const long row = std::lround(s.listing_row);
    m_console.move_cursor(row, 4);
    m_console.print_text(s.record_name);
    m_console.print_text(repeat_char(std::max(0L, std::lround(s.dash_count)), 196));
    m_console.end_line();
    m_console.move_cursor(row, 32);
    m_console.print_text(s.record_date);
    m_console.print_text(repeat_char(25, 196));
    m_console.end_line();
    print_line_at(row, 62, s.record_occasion);
}

}  // namespace tamborix
