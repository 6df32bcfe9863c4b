// Occasions in from contact cards and calendars: read every file first,
// then add what is new to the occasion file in one change, or show it.
#pragma once

#include "app/commands/command_line.h"

namespace tamborix {

// The exit status: 0 when the files were read and the records added (or,
// with --dry-run, shown), 1 when a file could not be read or the occasion
// file not changed; nothing is added then.
int import_occasions(const CommandLine& command_line);

}  // namespace tamborix
