// The commands that move occasions between the occasion file and calendars
// or contact cards. They run in the exchange helper, apart from the program,
// so that the libraries of the formats load only for them. Each returns the
// exit status.
#pragma once

#include "app/commands/command_line.h"

namespace tamborix {

// The occasions as a calendar on standard output.
int export_calendar();

// --export-ics or --import, whichever the command line is.
int run_exchange_command(const CommandLine& command_line);

}  // namespace tamborix
