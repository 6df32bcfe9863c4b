// The exchange helper: runs --import and --export-ics for the program, which
// starts it in its own place with the same arguments.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_answers.h"
#include "app/command_line.h"
#include "app/exchange_commands.h"

int main(int argc, char** argv) {
    using namespace tamborix;
    const CommandLine command_line =
        parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (command_line.error.empty() && command_line.command != Command::ExportCalendar &&
        command_line.command != Command::Import) {
        std::fputs("tamborix-exchange: runs --import and --export-ics for tamborix\n", stderr);
        return usage_status;
    }
    // A file-size limit surfaces as a write error the store reports, not as
    // a killing signal that leaves the new file behind.
    signal(SIGXFSZ, SIG_IGN);
    return answer_without_terminal(command_line, run_exchange_command);
}
