// The running program: the console, the speaker and the file table it owns
// for the whole run, the application's variables, and the screens' order.
// Each screen runs to its end and names the screen that follows; one driver
// loop runs them, so no screen calls another and the stack never grows.
#pragma once

#include <variant>

#include "app/occasions/occasion_day.h"
#include "app/occasions/occasion_files.h"
#include "app/screens/application_state.h"
#include "console/console.h"
#include "runtime/basic_string.h"
#include "runtime/clock.h"
#include "runtime/system_date.h"
#include "sound/speaker.h"
#include "store/file_table.h"

namespace tamborix {

// The screens as values: each carries what it needs from the screen before.
struct StartScreen {};
// The caller has opened the occasion file as file 1, unless there is none.
// Today's listing plays the tunes for today's records; a typed month's not.
struct AnnouncementListing {
    ListingReference reference;
    bool has_file = false;
};
struct MainMenu {
    float listing_row = 0;  // the listing's last row: the count-up goes below it
};
struct MonthSearch {};
struct OccasionEntryScreen {};
// The occasion file is open for appending as file 1 during both dialogues.
struct AddingDialogue {};
struct DeleteDialogue {};

using Screen = std::variant<StartScreen, AnnouncementListing, MainMenu, MonthSearch,
                            OccasionEntryScreen, AddingDialogue, DeleteDialogue>;

// How long the screens' pauses last; tests make them shorter.
struct Pauses {
    ClockTime start_pause = std::chrono::milliseconds(300);
    ClockTime idle_step = std::chrono::milliseconds(3);
};

class Program {
  public:
    // Today comes from the calendar, the pauses' time from the clock.
    Program(Console& console, Speaker& speaker, FileTable& files, Clock& clock,
            const Calendar& calendar, Pauses pauses = {});

    // Runs the screens from the first until the program ends; ending unwinds
    // as ProgramEnd, RunTimeError or TerminationRequest to the caller.
    [[noreturn]] void run(Screen first = StartScreen{});

    void start_program();
    void reset_program(std::source_location where = std::source_location::current());
    [[noreturn]] void end_program();

  private:
    Screen run_start_screen();
    Screen run_announcement_listing(const AnnouncementListing& listing);
    Screen run_main_menu(const MainMenu& menu);
    void run_idle_step(float listing_row);
    Screen run_month_search();
    Screen run_occasion_entry_screen();
    Screen run_adding_dialogue();
    Screen run_delete_dialogue();

    void print_listing_heading();
    void print_listing_record(const OccasionRecord& record, float& listing_row);
    // One printed line placed at a row and column: move, print, end the line.
    void print_line_at(long row, long column, const BasicString& text,
                       std::source_location where = std::source_location::current());
    void pause(ClockTime length);
    bool open_occasion_file_for_listing();

    Console& m_console;
    Speaker& m_speaker;
    FileTable& m_files;
    Clock& m_clock;
    const Calendar& m_calendar;
    Pauses m_pauses;
    ApplicationState m_state;
};

}  // namespace tamborix
