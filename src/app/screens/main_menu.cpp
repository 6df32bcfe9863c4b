// The main menu under a listing, and the idle count-up that ends the program
// by itself.
#include <cmath>

#include "app/screens/program.h"
#include "app/screens/screen_constants.h"

namespace tamborix {

// The count starts at 0 because the start screen and the month search both reset the program
// before the listing that leads here.
Screen Program::run_main_menu(const MainMenu& menu) {
    auto& s = m_state;
    {
        // The block ends the picture before the key loop starts, so the menu does not wait for the
        // loop to finish.
        const OnePicture picture(m_console);
        m_console.end_line();
        m_console.set_colour(colour::bright_white, {}, {});
        m_console.print_text(
            "ESCape to DOS        (S)earch another month       (U)pdate names/occasions");
        m_console.end_line();
        m_console.set_colour(colour::bright_white, {}, {});
    }
    for (;;) {
        s.menu_key = m_console.poll_key();
        if (s.menu_key == BasicString("S") || s.menu_key == BasicString("s")) return MonthSearch{};
        if (s.menu_key == char_string(glyph::escape)) end_program();
        if (s.menu_key == BasicString("U") || s.menu_key == BasicString("u"))
            return OccasionEntryScreen{};
        // A key outside the menu counts as no key: it advances the count and does not restart it.
        run_idle_step(menu.listing_row);
    }
}

void Program::run_idle_step(float listing_row) {
    auto& s = m_state;
    // A full month has its last record on row 17 and its closing line on row 18, which puts the
    // count-up on row 23.
    const long row = std::lround(listing_row + count_up::rows_below_listing);
    m_console.move_cursor(row, count_up::text_column);
    m_console.set_colour(colour::red, {}, {});
    m_console.print_text("COUNT-UP TO 200 IN PROGRESS---->");
    m_console.end_line();
    m_console.set_colour(colour::bright_white, {}, {});
    pause(m_pauses.idle_step);
    s.idle_counter += 1;
    // Queued: once 32 beeps wait, this paces the count-up at one step a beep.
    m_speaker.sound_tone(tone::count_step.frequency, tone::count_step.ticks);
    m_console.move_cursor(row, count_up::number_column);
    m_console.print_number(s.idle_counter);
    m_console.end_line();
    // Steps of 1 are exact in a float at this size, so the equality is met at 200.
    if (s.idle_counter == count_up::last) end_program();
}

}  // namespace tamborix
