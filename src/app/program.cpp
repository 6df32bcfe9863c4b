/*
 * Runs the program as a chain of screens: each screen function returns the next screen as a value,
 * and one loop dispatches on its type until an exception unwinds it. The screens share the
 * variables and the file table, which a reset closes and clears together.
 */
#include "app/program.h"

#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {

namespace {

// Joins the lambdas into one callable, so std::visit picks the overload by the screen's type and a
// type that no lambda accepts does not compile.
template <class... Runs>
struct Overloaded : Runs... {
    using Runs::operator()...;
};

}  // namespace

Program::Program(Console& console, Speaker& speaker, FileTable& files, Clock& clock,
                 const Calendar& calendar, Pauses pauses)
    : m_console(console),
      m_speaker(speaker),
      m_files(files),
      m_clock(clock),
      m_calendar(calendar),
      m_pauses(pauses) {}

void Program::run(Screen screen) {
    start_program();
    const auto run_screen = Overloaded{
        [this](const StartScreen&) { return run_start_screen(); },
        [this](const AnnouncementListing& listing) {
            return run_announcement_listing(listing.reference, listing.tunes, listing.has_file);
        },
        [this](const MainMenu& menu) { return run_main_menu(menu.listing_row); },
        [this](const MonthSearch&) { return run_month_search(); },
        [this](const OccasionEntryScreen&) { return run_occasion_entry_screen(); },
        [this](const AddingDialogue&) { return run_adding_dialogue(); },
        [this](const DeleteDialogue&) { return run_delete_dialogue(); },
    };
    // The assignment happens after the call returns, so references into the current screen stay
    // valid while it runs.
    for (;;) screen = std::visit(run_screen, screen);
}

void Program::start_program() {
    m_state.clear();
    m_speaker.reset_sound();
}

// Clears the variables too, so a screen must copy out what it still needs before calling this.
void Program::reset_program(std::source_location where) {
    m_files.close_all_files(where);
    m_console.check_break();
    m_state.clear();
    m_speaker.reset_sound();
}

void Program::end_program() {
    throw ProgramEnd();
}

void Program::print_line_at(long row, long column, const BasicString& text,
                            std::source_location where) {
    m_console.move_cursor(row, column, where);
    m_console.print_text(text);
    m_console.end_line();
}

// The screens' pauses (the title held a moment, a step of the count-up) are
// sleeps of a fixed length, the same on every machine; a termination signal
// still cuts them short.
void Program::pause(ClockTime length) {
    const ClockTime deadline = m_clock.now() + length;
    while (m_clock.now() < deadline) {
        throw_if_termination_requested();
        // Slices of at most 50 ms bound the wait for a termination request: a 300 ms pause takes
        // about six.
        m_clock.sleep_until(std::min(deadline, m_clock.now() + std::chrono::milliseconds(50)));
    }
    // Catches a request that came during the last slice, or any pending one when the length is
    // zero.
    throw_if_termination_requested();
}

}  // namespace tamborix
