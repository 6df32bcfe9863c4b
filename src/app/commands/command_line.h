// The program's arguments: which command to run and with what. Every option
// is one row of a table in command_line.cpp, so a new one is a row there, a
// command here and its handling in main.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamborix {

enum class Command {
    Run,             // the screens on the terminal
    Help,            // the usage text on standard output
    Version,         // the version line on standard output
    List,            // one month's occasions on standard output
    Upcoming,        // the coming days' occasions on standard output
    ExportCalendar,  // the occasions as a calendar on standard output
    Import,          // occasions added from contact cards and calendars
};

struct CommandLine {
    Command command = Command::Run;
    // The command's argument as typed, if it was given one (--list 12).
    std::optional<std::string> argument;
    std::vector<std::string> files;  // what --import reads
    bool mute = false;
    bool dry_run = false;  // --import only shows what it would add
    // Entered one after another before anything else is done (-C a -C b).
    std::vector<std::string> directories;
    // Not empty: the arguments are wrong; this says why in one line.
    std::string error;
};

// Reads the arguments after the program's name. The first of --help and
// --version ends the reading and answers, whatever follows it; the
// directories before it still apply. After "--" every word is an operand.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The text --help prints.
const std::string& usage_text();

}  // namespace tamborix
