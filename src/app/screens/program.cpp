#include "app/screens/program.h"

#include "runtime/program_end.h"
#include "runtime/wait.h"

namespace tamborix {

namespace {

template <class... Runs>
struct Overloaded : Runs... {
    using Runs::operator()...;
};
// Spelled out for compilers that do not deduce an aggregate's arguments.
template <class... Runs>
Overloaded(Runs...) -> Overloaded<Runs...>;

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
        [this](const AnnouncementListing& listing) { return run_announcement_listing(listing); },
        [this](const MainMenu& menu) { return run_main_menu(menu); },
        [this](const MonthSearch&) { return run_month_search(); },
        [this](const OccasionEntryScreen&) { return run_occasion_entry_screen(); },
        [this](const AddingDialogue&) { return run_adding_dialogue(); },
        [this](const DeleteDialogue&) { return run_delete_dialogue(); },
    };
    for (;;) screen = std::visit(run_screen, screen);
}

void Program::start_program() {
    m_state.clear();
    m_speaker.reset_sound();
}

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
// waits of a fixed length, the same on every machine, during which the
// console goes on reading keys; a termination signal still cuts them short.
void Program::pause(ClockTime length) {
    wait_until(m_clock, m_clock.now() + length, &m_console);
}

}  // namespace tamborix
