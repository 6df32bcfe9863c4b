// Builds the program's parts, runs the screens, and ends every way the same:
// files closed, the terminal handed back, an exit status that tells a failure
// from a normal end.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/program.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/termination.h"
#include "sound/alsa_output.h"
#include "sound/audio_output.h"

namespace tamborix {
namespace {

constexpr const char* help_text =
    "Usage: tamborix\n"
    "A reminder of birthdays and other yearly occasions at the console.\n"
    "\n"
    "Shows this month's occasions from the file TAMBORIX in the current directory,\n"
    "then a menu: Esc ends, S lists another month, U adds or deletes occasions.\n"
    "Ctrl+\\ ends the program at once. Left alone it counts to 200 and ends.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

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

int run_program(Console& console) {
    auto audio = open_alsa_output();
    MonotonicClock clock;
    Speaker speaker(clock, audio.get());
    FileTable files(FileTable::large_block_size);
    Program program(console, speaker, files, clock);

    int status = 0;
    try {
        try {
            program.run();
        } catch (const ProgramEnd&) {
            speaker.drain_sound();
        } catch (const RunTimeError& error) {
            status = 1;
            speaker.drain_sound();
            report_error(console, error);
        }
    } catch (const TerminationRequest& request) {
        status = 128 + request.signal_number();
        speaker.reset_sound();
    }
    files.close_all_files_quietly();
    console.restore();
    return status;
}

}  // namespace
}  // namespace tamborix

int main(int argc, char** argv) {
    using namespace tamborix;
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(help_text, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::puts("tamborix " TAMBORIX_VERSION);
            return 0;
        }
        std::fprintf(stderr,
                     "tamborix: unexpected argument '%s' (usage: tamborix [--help | --version])\n",
                     argv[1]);
        return 2;
    }

    // A full disk or a file-size limit must surface as a write error, and a
    // vanished terminal as an error on the terminal, not as a killing signal.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    install_termination_handlers();

    std::unique_ptr<Console> console;
    try {
        console = open_terminal_console();
    } catch (const ConsoleUnavailable& e) {
        std::fprintf(stderr, "tamborix: %s\n", e.what());
        return 1;
    }
    g_console = console.get();
    std::set_terminate(restore_terminal_then_abort);
    int status = 1;
    try {
        status = run_program(*console);
    } catch (const std::exception& e) {
        console->restore();
        std::fprintf(stderr, "tamborix: internal failure: %s\n", e.what());
    }
    g_console = nullptr;
    return status;
}
