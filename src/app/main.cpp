// Builds the program's parts, runs the screens, and ends every way the same:
// files closed, the terminal handed back, an exit status that tells a failure
// from a normal end.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_answers.h"
#include "app/commands/command_line.h"
#include "app/commands/exchange_helper.h"
#include "app/commands/locale_text.h"
#include "app/commands/working_directory.h"
#include "app/console_lock_wait.h"
#include "app/screens/program.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/termination.h"
#include "sound/alsa_output.h"
#include "sound/audio_output.h"
#include "sound/output_opened_aside.h"

namespace tamborix {
namespace {

Console* g_console = nullptr;

void restore_terminal_then_abort() {
    if (g_console) g_console->restore();
    std::abort();
}

void report_error(Console& console, const RunTimeError& error) {
    console.set_colour(7, 0, {});
    console.end_line();
    console.write_chars(error_report_line(error.number(), error.location()));
}

// The exit status, and a line for standard error once the terminal is back.
struct Outcome {
    int status = 0;
    std::string notice;
};

Outcome run_program(Console& console, bool mute) {
    // Without a device the speaker keeps its clock: muted, the timing stays.
    // The device opens beside the first screen, which never waits for it.
    std::unique_ptr<AudioOutput> audio = mute ? nullptr : open_output_aside(open_alsa_output);
    MonotonicClock clock;
    Speaker speaker(clock, audio.get(), &console);
    FileTable files(FileTable::large_block_size);
    ConsoleLockWait lock_wait(console);
    files.set_lock_wait(lock_wait);
    SystemCalendar calendar;
    Program program(console, speaker, files, clock, calendar);

    Outcome outcome;
    try {
        try {
            program.run();
        } catch (const ProgramEnd&) {
            speaker.drain_sound();
        } catch (const RunTimeError& error) {
            outcome = {1, error_notice_line(error)};
            speaker.drain_sound();
            report_error(console, error);
        }
    } catch (const TerminationRequest& request) {
        outcome.status = 128 + request.signal_number();
        speaker.reset_sound();
    }
    files.close_all_files_quietly();
    console.restore();
    return outcome;
}

}  // namespace
}  // namespace tamborix

int main(int argc, char** argv) {
    using namespace tamborix;
    const CommandLine command_line =
        parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    // The helper is started from the directory the program was started in,
    // with the same arguments, and enters the directories itself.
    const bool in_helper =
        command_line.error.empty() && (command_line.command == Command::ExportCalendar ||
                                       command_line.command == Command::Import);
    if (command_line.error.empty() && !in_helper && !enter_directories(command_line.directories))
        return usage_status;
    if (command_line.command != Command::Run || !command_line.error.empty()) {
        return answer_without_terminal(command_line, [argv](const CommandLine& exchange) {
            return run_exchange_helper(
                argv, exchange.command == Command::Import ? "--import" : "--export-ics");
        });
    }

    ignore_write_signals();
    install_termination_handlers();

    std::unique_ptr<Console> console;
    try {
        console = open_terminal_console();
    } catch (const ConsoleUnavailable& e) {
        // It may name the terminal type, which comes from the environment.
        std::fprintf(stderr, "tamborix: %s\n", shown_in_message(e.what()).c_str());
        return 1;
    }
    g_console = console.get();
    std::set_terminate(restore_terminal_then_abort);
    int status = 1;
    try {
        const Outcome outcome = run_program(*console, command_line.mute);
        status = outcome.status;
        if (!outcome.notice.empty()) std::fprintf(stderr, "%s\n", outcome.notice.c_str());
    } catch (const std::exception& e) {
        console->restore();
        std::fprintf(stderr, "tamborix: internal failure: %s\n", e.what());
    }
    g_console = nullptr;
    // A termination signal ends the process as the signal itself would have.
    if (status > 128 && status - 128 == pending_termination_signal()) {
        console.reset();
        end_by_signal(status - 128);
    }
    if (audio_left_running()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
