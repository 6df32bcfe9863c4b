#include "app/program.h"

#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {

Program::Program(Console& console, Speaker& speaker, FileTable& files, Clock& clock, Pauses pauses)
    : m_console(console), m_speaker(speaker), m_files(files), m_clock(clock), m_pauses(pauses) {}

void Program::run() {
    start_program();
    Screen screen = Screen::Start;
    for (;;) {
        switch (screen) {
            case Screen::Start:
                screen = run_start_screen();
                break;
            case Screen::AnnouncementListing:
                screen = run_announcement_listing();
                break;
            case Screen::MainMenu:
                screen = run_main_menu();
                break;
            case Screen::MonthSearch:
                screen = run_month_search();
                break;
            case Screen::OccasionEntry:
                screen = run_occasion_entry_screen();
                break;
            case Screen::DeleteDialogue:
                screen = run_delete_dialogue();
                break;
        }
    }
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
// sleeps of a fixed length, the same on every machine; a termination signal
// still cuts them short.
void Program::pause(ClockTime length) {
    const ClockTime deadline = m_clock.now() + length;
    while (m_clock.now() < deadline) {
        throw_if_termination_requested();
        m_clock.sleep_until(std::min(deadline, m_clock.now() + std::chrono::milliseconds(50)));
    }
    throw_if_termination_requested();
}

}  // namespace tamborix
