// The exchange helper: runs --import and --export-ics for the program, which
// starts it in its own place with the same arguments.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/command_answers.h"
#include "app/commands/command_line.h"
#include "app/commands/working_directory.h"
#include "app/exchange_helper/exchange_commands.h"
#include "runtime/program_end.h"
#include "runtime/termination.h"

int main(int argc, char** argv) {
    using namespace tamborix;
    const CommandLine command_line =
        parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (command_line.error.empty() && command_line.command != Command::ExportCalendar &&
        command_line.command != Command::Import) {
        std::fputs("tamborix-exchange: runs --import and --export-ics for tamborix\n", stderr);
        return usage_status;
    }
    if (command_line.error.empty() && !enter_directories(command_line.directories))
        return usage_status;
    // A file-size limit surfaces as a write error the store reports, not as
    // a killing signal that leaves the new file behind.
    signal(SIGXFSZ, SIG_IGN);
    // An import ends at its next safe point on a termination signal, its new
    // file removed, then by the signal as the program does; a signal it was
    // started with ignored stays ignored, as for any command. The export has
    // nothing to clean up and keeps the signals' own ends.
    if (command_line.command == Command::Import)
        install_termination_handlers(InheritedIgnore::Keep);
    int status = 1;
    try {
        status = answer_without_terminal(command_line, run_exchange_command);
    } catch (const TerminationRequest& request) {
        end_by_signal(request.signal_number());
    }
    return status;
}
