// The commands that look ahead and that move occasions out to calendars.
// Each returns the exit status.
#pragma once

#include "app/command_line.h"

namespace tamborix {

int list_upcoming(const CommandLine& command_line);
int export_calendar();

}  // namespace tamborix
