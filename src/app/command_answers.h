// The commands that answer on standard output and never touch the terminal
// or the sound: help, version, the month's list, the look ahead, a usage
// error; the exchange commands through the runner they are given.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "app/command_line.h"
#include "runtime/run_time_error.h"

namespace tamborix {

// Runs --import and --export-ics and returns their exit status.
using ExchangeRunner = std::function<int(const CommandLine&)>;

// Runs the command and returns the exit status: 0 when the answer was
// written, 1 when it could not be (said on standard error), 2 for wrong
// arguments.
int answer_without_terminal(const CommandLine& command_line, const ExchangeRunner& run_exchange);

// Writes the whole text and flushes it; on failure says why on standard
// error, naming what could not be written, and returns false.
bool write_answer(std::FILE* out, std::string_view text);

// One line on standard error: what could not be done ("list") to the
// occasion file, the error's report and its meaning.
void report_file_error(const char* doing, const RunTimeError& error);

// The exit status of wrong arguments.
inline constexpr int usage_status = 2;

}  // namespace tamborix
