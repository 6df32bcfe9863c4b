// The running program: the console, the speaker and the file table it owns
// for the whole run, the application's variables, and the screens' order.
// Each screen runs to its end and names the screen that follows; one driver
// loop runs them, so no screen calls another and the stack never grows.
#pragma once

#include "app/application_state.h"
#include "console/console.h"
#include "runtime/basic_string.h"
#include "runtime/clock.h"
#include "sound/speaker.h"
#include "store/file_table.h"

namespace tamborix {

enum class Screen {
    Start,
    AnnouncementListing,
    MainMenu,
    MonthSearch,
    OccasionEntry,
    DeleteDialogue,
};

// How long the screens' pauses last; tests make them shorter.
struct Pauses {
    ClockTime start_pause = std::chrono::milliseconds(300);
    ClockTime idle_step = std::chrono::milliseconds(3);
};

class Program {
  public:
    Program(Console& console, Speaker& speaker, FileTable& files, Clock& clock, Pauses pauses = {});

    // Runs the screens until the program ends; ending unwinds as ProgramEnd,
    // RunTimeError or TerminationRequest to the caller.
    [[noreturn]] void run();

    void start_program();
    void reset_program(std::source_location where = std::source_location::current());
    [[noreturn]] void end_program();

  private:
    Screen run_start_screen();
    Screen run_announcement_listing();
    Screen run_main_menu();
    void run_idle_step();
    Screen run_month_search();
    Screen run_occasion_entry_screen();
    Screen run_adding_dialogue();
    Screen run_delete_dialogue();

    void print_listing_record();
    // One printed line placed at a row and column: move, print, end the line.
    void print_line_at(long row, long column, const BasicString& text,
                       std::source_location where = std::source_location::current());
    void pause(ClockTime length);
    bool open_occasion_file_for_listing();

    Console& m_console;
    Speaker& m_speaker;
    FileTable& m_files;
    Clock& m_clock;
    Pauses m_pauses;
    ApplicationState m_state;
    // The listing's reference text and whether today's records get the tunes.
    BasicString m_listing_reference;
    bool m_listing_tunes = false;
    bool m_listing_has_file = false;
};

// Names of the program's files, in the current directory.
inline const BasicString occasion_file_name = "TAMBORIX";
inline const BasicString temporary_file_name = "TEMP$$$";

}  // namespace tamborix
