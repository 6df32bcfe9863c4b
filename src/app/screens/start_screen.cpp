// The start screen and the announcement listing of one month, which the
// month search shares.
#include <algorithm>
#include <cmath>

#include "app/occasions/occasion_day.h"
#include "app/occasions/occasion_reader.h"
#include "app/screens/program.h"
#include "app/screens/screen_constants.h"

namespace tamborix {

Screen Program::run_start_screen() {
    {
        // The cleared screen and the title as one picture: the program's
        // first, which the start waits for.
        const OnePicture picture(m_console);
        m_console.clear_screen();
        m_console.set_colour(colour::bright_white, colour::black, colour::black);
        reset_program();
        m_console.set_colour(colour::blinking_bright_white, colour::black, colour::black);
        m_console.move_cursor(listing::title_row, listing::title_column);
        m_console.print_text("TAMBORIX");
        m_console.end_line();
        m_console.end_line();
    }
    // The sound device opens beside the pause; the title did not wait for it.
    m_speaker.start_output();
    pause(m_pauses.start_pause);
    m_console.set_colour(colour::bright_white, {}, {});
    m_console.end_line();
    m_console.end_line();
    const bool has_file = open_occasion_file_for_listing();
    return AnnouncementListing{m_calendar.today(), has_file};
}

// A first run has no occasion file yet: the listing is then simply empty.
bool Program::open_occasion_file_for_listing() {
    if (!m_files.file_exists(occasion_file_name)) return false;
    m_files.open_file(file_number::occasions, occasion_file_name, FileMode::Input);
    return true;
}

Screen Program::run_announcement_listing(const AnnouncementListing& listing) {
    const auto& [reference, has_file] = listing;
    float listing_row = listing::heading_row;  // the last row printed
    print_listing_heading();

    const bool tunes = std::holds_alternative<std::chrono::year_month_day>(reference);
    if (has_file) {
        auto records =
            OccasionReader::of_month(m_files, file_number::occasions, listed_month(reference));
        OccasionRecord record;  // its strings serve every record of the listing
        while (records.next(record)) {
            // The start screen lists today's month: its highlight is today's
            // records, the 29th included on 28 February of a common year. A
            // typed month highlights exactly the typed day.
            if (highlighted(record.date, reference)) {
                m_console.set_colour(colour::blinking_bright_white, {}, {});
                if (tunes) {
                    m_speaker.play_tune(tone::today_call);
                    m_speaker.play_tune(tone::today_song);
                }
            }
            print_listing_record(record, listing_row);
            m_console.set_colour(colour::bright_white, {}, {});
        }
    }
    m_files.close_all_files();

    listing_row += 1;
    {
        const OnePicture picture(m_console);
        m_console.end_line();
        m_console.move_cursor(std::lround(listing_row), listing::end_of_data_column);
        m_console.set_colour(colour::blinking_bright_white, {}, {});
        m_console.print_text("***END OF DATA***");
        m_console.end_line();
        m_console.set_colour(colour::light_grey, {}, {});
    }
    m_files.close_file(file_number::occasions);
    return MainMenu{listing_row};
}

// The heading and the box of column labels, drawn as one picture before the
// file is read.
void Program::print_listing_heading() {
    const OnePicture picture(m_console);
    m_console.clear_screen();
    m_console.set_colour(colour::bright_white, colour::black, colour::black);
    m_console.print_text("SPECIAL DATE ANNOUNCEMENT ON FOLLOWING PERSON(S):");
    m_console.end_line();

    const auto print_border = [&](long row, long left, long right) {
        m_console.move_cursor(row, 1);
        m_console.print_text(repeat_char(1, left));
        m_console.print_text(repeat_char(listing::box_inner_width, glyph::box_horizontal));
        m_console.print_text(repeat_char(1, right));
        m_console.end_line();
    };
    using namespace listing;
    print_border(box_top_row, glyph::box_top_left, glyph::box_top_right);
    print_line_at(box_label_row, 1, repeat_char(1, glyph::box_vertical));
    print_line_at(box_label_row, name_label_column, "NAME");
    print_line_at(box_label_row, date_column, "DATE");
    print_line_at(box_label_row, occasion_column, "OCCASION");
    print_line_at(box_label_row, box_right_column, repeat_char(1, glyph::box_vertical));
    print_border(box_bottom_row, glyph::box_bottom_left, glyph::box_bottom_right);
    m_console.end_line();
}

void Program::print_listing_record(const OccasionRecord& record, float& listing_row) {
    using namespace listing;
    if (listing_row + 1 > last_record_row) {
        // The month has more records than fit above the menu: scroll the
        // screen up one row as a console does, so this record takes the
        // lowest record row and the heading moves off the top first.
        m_console.move_cursor(TextScreen::last_scroll_row, 1);
        m_console.end_line();
    } else {
        listing_row += 1;
    }
    m_speaker.sound_tone(tone::listed_high.frequency, tone::listed_high.ticks);
    m_speaker.sound_tone(tone::listed_low.frequency, tone::listed_low.ticks);
    const OnePicture picture(m_console);
    // A name longer than the filler's 32 columns simply gets no filler.
    const long filler = std::max(0L, name_width - string_length(record.name));
    const long row = std::lround(listing_row);
    m_console.move_cursor(row, name_column);
    m_console.print_text(record.name);
    m_console.print_text(repeat_char(filler, glyph::filler));
    m_console.end_line();
    m_console.move_cursor(row, date_column);
    m_console.print_text(record.date);
    m_console.print_text(repeat_char(date_filler, glyph::filler));
    m_console.end_line();
    print_line_at(row, occasion_column, record.occasion);
}

}  // namespace tamborix
