// The benchmark runner's figures of the whole program. Prints the table of
// figures with their baselines, ratios and targets, and writes into the
// output directory: results.md (the table) and scan.tsv (listing time
// against the file's size, for the plot), commands.tsv (the commands'
// times and their floors against the file's size, for the second plot). Exits 0 whatever the
// numbers are.
//
//   tamborix_figures --out DIR [--quick] [--sizes 1000,10000] [--repetitions 3]
//                    [--idle-seconds 10]
//                    [--only start,files,screen,idle,export,commands,add]
//                    [--program PATH] [--title-only PATH]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "figures.h"
#include "program_session.h"

namespace tamborix::bench {
namespace {

// Empty text gives no items and a trailing comma adds none, but "a,,b" keeps an empty item in the
// middle.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

struct Options {
    Settings settings;
    std::vector<std::string> only;  // empty: every figure
    bool wanted(const std::string& name) const {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    }
};

// Never returns, which lets the value lambda in parse call it on a path that has no string to give
// back.
[[noreturn]] void usage(const char* problem) {
    std::fprintf(
        stderr,
        "tamborix_figures: %s\nusage: tamborix_figures --out DIR [--quick] [--sizes N,N,...] "
        "[--repetitions N] [--idle-seconds S] [--only start,files,screen,idle,export,commands,add] "
        "[--program PATH] [--title-only PATH]\n",
        problem);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    Settings& settings = options.settings;
    settings.program = TAMBORIX_PROGRAM;
    settings.title_only = TAMBORIX_TITLE_ONLY;
    settings.sizes = {1000, 10000, 100000, 1000000};
    // Options take effect from left to right, and a later one overwrites what an earlier one set.
    // "--quick --sizes 1000" measures one size, while "--sizes 1000 --quick" ends with the three
    // quick sizes.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Advances the loop's own i, so the loop then steps past the value as well. Whatever
        // follows is taken as the value, even if it looks like an option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage("a value is missing");
            return argv[++i];
        };
        if (option == "--out") {
            settings.out = value();
        } else if (option == "--quick") {
            settings.sizes = {1000, 10000, 100000};
            settings.repetitions = 1;
            settings.idle_seconds = 3;
            settings.full_count_up = false;
        } else if (option == "--sizes") {
            // The given list replaces the default sizes instead of adding to them. An empty list
            // leaves nothing here and is turned down by the check after the loop.
            settings.sizes.clear();
            for (const auto& item : split(value())) settings.sizes.push_back(std::stoul(item));
        } else if (option == "--repetitions") {
            // Zero and negative counts become 1, so every size has at least one run to take a
            // median of.
            settings.repetitions = std::max(1, std::stoi(value()));
        } else if (option == "--idle-seconds") {
            settings.idle_seconds = std::stod(value());
        } else if (option == "--only") {
            options.only = split(value());
        } else if (option == "--program") {
            settings.program = value();
        } else if (option == "--title-only") {
            settings.title_only = value();
        } else {
            usage("unknown option");
        }
    }
    if (settings.out.empty()) usage("--out is required");
    if (settings.sizes.empty()) usage("no sizes");
    // From here on the path means the same place whatever the working directory is.
    settings.out = std::filesystem::absolute(settings.out);
    return options;
}

// One figure's failure leaves the others standing.
template <typename Measure>
void attempt(const Options& options, const char* name, FigureTable& table, Measure&& measure) {
    // A figure left out by --only returns without a note, and the vector its result would have
    // gone to stays empty.
    if (!options.wanted(name)) return;
    std::cerr << "measuring: " << name << "...\n";
    try {
        measure();
    } catch (const std::exception& e) {
        // Rows added before the exception stay in the table. The measurement's return value is
        // lost, though, so its data file gets no points from it.
        table.note(std::string(name) + ": not measured: " + e.what());
    }
}

}  // namespace
}  // namespace tamborix::bench

int main(int argc, char** argv) {
    using namespace tamborix::bench;
    const Options options = parse(argc, argv);
    const Settings& settings = options.settings;
    // Comes before any measurement because the output streams below do not create directories. It
    // is outside attempt, so a failure here ends the run instead of becoming a note.
    std::filesystem::create_directories(settings.out);

    FigureTable table;
    std::vector<ScanPoint> points;
    attempt(options, "start", table, [&] { measure_start_figures(settings, table); });
    attempt(options, "files", table, [&] { points = measure_file_figures(settings, table); });
    attempt(options, "screen", table, [&] { measure_screen_and_sound_figures(settings, table); });
    attempt(options, "idle", table, [&] { measure_idle_figures(settings, table); });
    attempt(options, "export", table, [&] { measure_export_figures(settings, table); });
    std::vector<CommandPoint> commands;
    attempt(options, "commands", table,
            [&] { commands = measure_command_figures(settings, table); });
    std::vector<AddPoint> adds;
    attempt(options, "add", table, [&] { adds = measure_add_figures(settings, table); });

    // The table is written once everything has been measured, since column widths depend on all
    // rows. Progress lines go to standard error, which leaves standard output to the table.
    table.print(std::cout);
    std::ofstream markdown(settings.out / "results.md");
    table.write_markdown(markdown);
    std::ofstream scan(settings.out / "scan.tsv");
    scan << "# records\tbytes\tprogram_ms\tscan_ms\tgrep_ms\tcat_ms\tread_ms\tlines_ms\tfields\n";
    // One pass per field length groups the points into two blocks, short first. The separator
    // after each block is written even if the block is empty.
    for (const FieldLengths lengths : {FieldLengths::Short, FieldLengths::Realistic}) {
        for (const ScanPoint& p : points) {
            if (p.lengths != lengths) continue;
            scan << p.records << '\t' << p.bytes << '\t' << p.program * 1e3 << '\t' << p.scan * 1e3
                 << '\t' << p.grep * 1e3 << '\t' << p.cat * 1e3 << '\t' << p.read * 1e3 << '\t'
                 << p.lines * 1e3 << '\t'
                 << (lengths == FieldLengths::Short ? "short" : "realistic") << '\n';
        }
        scan << "\n\n";  // one data set per field length
    }
    std::ofstream command_times(settings.out / "commands.tsv");
    command_times << "# records\tbytes\tempty_list_ms\tmonth_list_ms\tmonth_grep_ms\tupcoming_ms"
                     "\texport_ms\tgrep_ms\timport_ms\tcopy_and_sync_ms\tadd_ms\tappend_ms\n";
    // The commands' points decide which rows exist: with --only add there are none, and the add
    // figures show up in the table alone.
    for (const CommandPoint& p : commands) {
        // The add's figures of the same size, or "?" (no point) where none were taken.
        const auto add = std::find_if(adds.begin(), adds.end(),
                                      [&](const AddPoint& a) { return a.records == p.records; });
        command_times << p.records << '\t' << p.bytes << '\t' << p.empty_list * 1e3 << '\t'
                      << p.month_list * 1e3 << '\t' << p.month_grep * 1e3 << '\t'
                      << p.upcoming * 1e3 << '\t' << p.export_ics * 1e3 << '\t' << p.grep * 1e3
                      << '\t' << p.import * 1e3 << '\t' << p.copy_and_sync * 1e3;
        // Either branch writes two columns, so each row keeps the twelve that the header names.
        // The question marks appear, for example, with --only commands.
        if (add == adds.end())
            command_times << "\t?\t?\n";
        else
            command_times << '\t' << add->add * 1e3 << '\t' << add->append * 1e3 << '\n';
    }
    return 0;
}
