// The calendar export of occasion files of every size, realistic fields,
// against two programs doing comparable work on the same data side by side:
// remind -n over a reminder file of the same occasions (each reminder read,
// its next day worked out and printed) and grep -c over the occasion file.
// All three write to a pipe read to its end; the peak memory is each one's
// own maximum resident set, as time(1) reports it: a child spawned from this
// process would count this process's own.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "figures.h"
#include "program_session.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 12> month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The same occasions as reminders, "REM Apr 12 MSG ANN SMITH BIRTHDAY", from
// the occasion file's lines ("name","MM/DD","occasion").
void write_reminders(const fs::path& occasions, const fs::path& reminders) {
    std::ifstream in(occasions, std::ios::binary);
    std::ofstream out(reminders, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t name_end = line.find("\",\"");
        const std::size_t date_end = line.find("\",\"", name_end + 3);
        if (line.size() < 2 || name_end == std::string::npos || date_end == std::string::npos)
            throw FigureFailure("a line of the occasion file is not in the written form");
        const std::string name = line.substr(1, name_end - 1);
        const std::string date = line.substr(name_end + 3, date_end - name_end - 3);
        const std::string occasion = line.substr(date_end + 3, line.size() - date_end - 4);
        const auto month = static_cast<std::size_t>(std::stoi(date.substr(0, 2)));
        out << "REM " << month_names.at(month - 1) << ' ' << std::stoi(date.substr(3)) << " MSG "
            << name << ' ' << occasion << '\n';
    }
    if (!out.flush()) throw FigureFailure("cannot write " + reminders.string());
}

struct MeasuredRun {
    double seconds = 0;
    long peak_kib = 0;
};

MeasuredRun run_measured(const fs::path& directory, std::vector<std::string> arguments) {
    const fs::path peak = directory / "peak.txt";
    arguments.insert(arguments.begin(), {"time", "-f", "%M", "-o", peak.string()});
    const CommandRun run = run_command_on_pipe(arguments);
    if (run.status != 0) throw FigureFailure(arguments[5] + " failed");
    std::ifstream in(peak);
    MeasuredRun measured{run.seconds, 0};
    if (!(in >> measured.peak_kib)) throw FigureFailure("no peak memory from time");
    return measured;
}

struct ExportFigures {
    std::size_t records = 0;
    double program = 0, remind = 0, grep = 0;  // medians, seconds
    double remind_ratio = 0, grep_ratio = 0;   // medians of the pairs' ratios
    long program_kib = 0, remind_kib = 0, grep_kib = 0;
};

ExportFigures measure_size(const Settings& settings, std::size_t records) {
    const fs::path directory = sized_occasion_directory(settings, records, FieldLengths::Realistic);
    const fs::path file = directory / "TAMBORIX";
    const fs::path reminders = directory / "reminders.rem";
    if (!fs::exists(reminders)) write_reminders(file, reminders);
    run_command({"cat", file.string(), reminders.string()});  // the pages cached for all

    ExportFigures f;
    f.records = records;
    std::vector<double> program, remind, grep;
    for (int r = 0; r < settings.repetitions; ++r) {
        const MeasuredRun p = run_measured(
            directory, {"env", "-C", directory.string(), settings.program, "--export-ics"});
        const MeasuredRun m = run_measured(directory, {"remind", "-n", reminders.string()});
        const MeasuredRun g = run_measured(directory, {"grep", "-c", "\",\"", file.string()});
        program.push_back(p.seconds);
        remind.push_back(m.seconds);
        grep.push_back(g.seconds);
        f.program_kib = std::max(f.program_kib, p.peak_kib);
        f.remind_kib = std::max(f.remind_kib, m.peak_kib);
        f.grep_kib = std::max(f.grep_kib, g.peak_kib);
    }
    f.program = median(program);
    f.remind = median(remind);
    f.grep = median(grep);
    f.remind_ratio = median_ratio(program, remind);
    f.grep_ratio = median_ratio(program, grep);
    return f;
}

// 1000000 as 1,000,000.
std::string records_label(std::size_t records) {
    const std::string digits = std::to_string(records);
    std::string label;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) label += ',';
        label += digits[i];
    }
    return label;
}

std::string kib(long value) {
    return std::to_string(value) + " KiB";
}

}  // namespace

void measure_export_figures(const Settings& settings, FigureTable& table) {
    constexpr long memory_target_kib = 16 * 1024;
    std::vector<ExportFigures> figures;
    for (const std::size_t records : settings.sizes)
        figures.push_back(measure_size(settings, records));
    for (const ExportFigures& f : figures) {
        table.add(
            {"export a calendar, " + records_label(f.records) + " records, realistic fields",
             format_seconds(f.program) + ", " + kib(f.program_kib),
             "remind -n " + format_seconds(f.remind) + ", " + kib(f.remind_kib) + "; grep -c " +
                 format_seconds(f.grep) + ", " + kib(f.grep_kib),
             format_ratio(f.remind_ratio) + " remind; " + format_ratio(f.grep_ratio) + " grep",
             "at most 16 MiB", f.program_kib <= memory_target_kib});
    }
    if (figures.size() >= 2) {
        // Growth between the two largest files, less the smallest file's
        // time (starting, libraries, the calendar's head): 1 is linear.
        const ExportFigures& a = figures[figures.size() - 2];
        const ExportFigures& b = figures.back();
        const double fixed = figures.size() >= 3 ? figures.front().program : 0;
        const double exponent =
            std::log((b.program - fixed) / (a.program - fixed)) /
            std::log(static_cast<double>(b.records) / static_cast<double>(a.records));
        table.add({"export growth, " + records_label(a.records) + " to " +
                       records_label(b.records) + ", realistic fields",
                   "exponent " + format_fixed(exponent, 2) + ", " +
                       format_fixed((b.program - fixed) / static_cast<double>(b.records) * 1e9, 0) +
                       " ns/record",
                   "-", "-", "linear (exponent at most 1.1)", exponent <= 1.1});
    }
    table.note(
        "Export: tamborix --export-ics, remind -n over the same occasions as reminders "
        "(REM Apr 12 MSG ANN SMITH BIRTHDAY) and grep -c over the occasion file, each "
        "with its output on a pipe read to its end, run one after the other; the ratios "
        "are medians of the ratios of " +
        std::to_string(settings.repetitions) +
        " such rounds, the peak memory each one's largest maximum resident set.");
}

}  // namespace tamborix::bench
