// The figures of the whole program, each measured against its baseline in
// the same run. Each function runs its measurements, adds its rows to the
// table and returns what the plot needs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_table.h"
#include "occasion_lines.h"

namespace tamborix::bench {

struct Settings {
    std::string program;     // the program under test
    std::string title_only;  // the start-up baseline
    std::filesystem::path out;
    std::vector<std::size_t> sizes;  // records per occasion file
    int repetitions = 3;
    double idle_seconds = 10;   // the wait at the occasion entry screen
    bool full_count_up = true;  // false: the tune only, not the 200 steps
};

// One occasion file size: the medians of the runs, in seconds.
struct ScanPoint {
    std::size_t records = 0;
    FieldLengths lengths = FieldLengths::Short;
    std::uintmax_t bytes = 0;
    double program = 0;  // start to the menu, less the start pause
    double scan = 0;     // heading to the menu: the record loop alone
    double grep = 0;
    double cat = 0;
    double read = 0;   // the cached file read in 64 KiB blocks
    double lines = 0;  // the same with a memchr for every line end
};

// Listing time, peak memory and the deletion of one record, for every size
// of occasion file, with short and with realistic field lengths.
std::vector<ScanPoint> measure_file_figures(const Settings& settings, FigureTable& table);

// Bytes to the terminal (a listing of 12 records, count-up steps) and the
// tone clock, from one run with sound captured to a file.
void measure_screen_and_sound_figures(const Settings& settings, FigureTable& table);

// CPU while the occasion entry screen waits for a key, and at the main menu
// during the count-up, with the blinking closing line on the screen.
void measure_idle_figures(const Settings& settings, FigureTable& table);

// The calendar export's time and peak memory for every size of occasion
// file, beside remind -n and grep -c on the same data.
void measure_export_figures(const Settings& settings, FigureTable& table);

// One occasion file size of the commands' figures: the medians of the
// runs, in seconds.
struct CommandPoint {
    std::size_t records = 0;
    std::uintmax_t bytes = 0;
    double empty_list = 0, month_list = 0, month_grep = 0;
    double upcoming = 0, export_ics = 0, grep = 0;  // grep -c of every record
    double import = 0, copy_and_sync = 0;           // the import's floor
};

// --list, --upcoming 30, --export-ics and --import of 1,000 contact cards
// for every size of occasion file with realistic fields, beside grep -c of
// the same file and a durable copy of the imported file.
std::vector<CommandPoint> measure_command_figures(const Settings& settings, FigureTable& table);

// One add for every size of occasion file, as the store makes it and
// through the entry screen, beside a durable append of one line on the same
// disk. The medians of one size's adds and their floor, for the commands' plot.
struct AddPoint {
    std::size_t records = 0;
    double add = 0, append = 0;
};
std::vector<AddPoint> measure_add_figures(const Settings& settings, FigureTable& table);

// Time from the start to the title on the screen.
void measure_start_figures(const Settings& settings, FigureTable& table);

// The occasion file of `records` records, none in this month, in a
// directory of its own under the output directory; made once per run.
std::filesystem::path sized_occasion_directory(const Settings& settings, std::size_t records,
                                               FieldLengths lengths = FieldLengths::Short);

}  // namespace tamborix::bench
