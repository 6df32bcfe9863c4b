// The commands that answer on standard output, and the import, on files of
// every size with realistic fields, each against its floor run side by side:
// --list of an empty month and of a month with records against grep -c of
// that month, --upcoming 30 and --export-ics against grep -c of every
// record, and --import of 1,000 contact cards against a copy of the
// resulting file made durable (cp + fsync). Every command's output goes to a
// pipe read to its end, and every peak memory is the command's own maximum
// resident set, as time(1) reports it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "contact_cards.h"
#include "disk_floors.h"
#include "figures.h"
#include "measured_command.h"
#include "occasion_lines.h"
#include "program_session.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t imported_cards = 1000;
constexpr long upcoming_memory_kib = 32 * 1024;
constexpr long export_memory_kib = 16 * 1024;

int this_month() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mon + 1;
}

std::string two_digits(int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", month);
    return text;
}

// The year-spread file of `records` records, made once per run.
fs::path year_directory(const Settings& settings, std::size_t records) {
    const fs::path directory = settings.out / ("year-" + std::to_string(records));
    if (!fs::exists(directory / "TAMBORIX")) {
        fs::create_directories(directory);
        if (!write_year_occasion_file((directory / "TAMBORIX").string(), records))
            throw FigureFailure("cannot write the occasion file in " + directory.string());
    }
    return directory;
}

// Medians of the runs and of the pairs' ratios, and the largest peak.
struct Paired {
    std::vector<double> program, baseline;
    long program_kib = 0, baseline_kib = 0;
    void add(const MeasuredCommand& p, const MeasuredCommand& b) {
        program.push_back(p.seconds);
        baseline.push_back(b.seconds);
        program_kib = std::max(program_kib, p.peak_kib);
        baseline_kib = std::max(baseline_kib, b.peak_kib);
    }
    double ratio() const { return median_ratio(program, baseline); }
};

MeasuredCommand checked(MeasuredCommand run, const std::string& what, int allowed_status = 0) {
    if (run.status != 0 && run.status != allowed_status) throw FigureFailure(what + " failed");
    return run;
}

struct SizeFigures {
    std::size_t records = 0;
    std::uintmax_t bytes = 0;
    Paired empty_list, month_list, upcoming, export_ics, import;
    std::vector<double> import_cpu;  // the import's user and system time
    long upcoming_lines = 0;
};

SizeFigures measure_size(const Settings& settings, std::size_t records, const fs::path& cards) {
    SizeFigures f;
    f.records = records;
    // The empty month: the one-month file of the listing figures, whose
    // records are all dated next month.
    const fs::path one_month = sized_occasion_directory(settings, records, FieldLengths::Realistic);
    const fs::path year = year_directory(settings, records);
    const fs::path year_file = year / "TAMBORIX";
    f.bytes = fs::file_size(year_file);
    const std::string program = settings.program;
    const std::string empty = two_digits(this_month()), full = two_digits(next_month(this_month()));
    const auto grep = [&](const fs::path& directory, const std::string& pattern) {
        // grep answers 1 when nothing matches.
        return checked(run_measured_command(directory, {"grep", "-c", pattern, "TAMBORIX"}), "grep",
                       1);
    };
    const auto command = [&](const fs::path& directory, std::vector<std::string> arguments) {
        const std::string what = arguments.front();
        arguments.insert(arguments.begin(), program);
        return checked(run_measured_command(directory, arguments), what);
    };

    // The import's own directory: the year-spread file put back before each
    // run, the cards beside it.
    const fs::path import_directory = settings.out / ("import-" + std::to_string(records));
    fs::create_directories(import_directory);
    const fs::path imported_file = import_directory / "TAMBORIX";

    grep(one_month, "\"" + empty + "/");  // the pages cached for all
    grep(year, "\",\"");
    for (int r = 0; r < settings.repetitions; ++r) {
        f.empty_list.add(command(one_month, {"--list", empty}),
                         grep(one_month, "\"" + empty + "/"));
        f.month_list.add(command(year, {"--list", full}), grep(year, "\"" + full + "/"));
        const MeasuredCommand every = grep(year, "\",\"");
        f.upcoming.add(command(year, {"--upcoming", "30"}), every);
        f.export_ics.add(command(year, {"--export-ics"}), grep(year, "\",\""));

        fs::remove(import_directory / "TEMP$$$");
        fs::copy_file(year_file, imported_file, fs::copy_options::overwrite_existing);
        const MeasuredCommand import = command(import_directory, {"--import", cards.string()});
        if (fs::file_size(imported_file) <= f.bytes)
            throw FigureFailure("the import added nothing");
        const double copy = copy_and_sync_seconds(imported_file, import_directory / "copy");
        f.import.program.push_back(import.seconds);
        f.import_cpu.push_back(import.cpu_seconds);
        f.import.baseline.push_back(copy);
        f.import.program_kib = std::max(f.import.program_kib, import.peak_kib);
    }
    return f;
}

std::string kib(long value) {
    return std::to_string(value) + " KiB";
}

std::string with_peak(const std::vector<double>& seconds, long peak) {
    return format_seconds(median(seconds)) + ", " + kib(peak);
}

// Between the two largest files, on the time less the smallest file's
// (starting the program, the same for every file) where there are three
// sizes: 1 is linear.
template <typename Time>
double growth_exponent(const std::vector<SizeFigures>& figures, Time time) {
    const SizeFigures& a = figures[figures.size() - 2];
    const SizeFigures& b = figures.back();
    const double fixed = figures.size() >= 3 ? time(figures.front()) : 0;
    return std::log((time(b) - fixed) / (time(a) - fixed)) /
           std::log(static_cast<double>(b.records) / static_cast<double>(a.records));
}

void add_rows(const std::vector<SizeFigures>& figures, FigureTable& table) {
    for (const SizeFigures& f : figures) {
        const std::string records = format_count(f.records) + " records";
        table.add(
            {"--list of an empty month, " + records,
             with_peak(f.empty_list.program, f.empty_list.program_kib),
             "grep -c of the month " + with_peak(f.empty_list.baseline, f.empty_list.baseline_kib),
             format_ratio(f.empty_list.ratio()) + " grep", "at most 1.0x grep",
             f.empty_list.ratio() <= 1.0});
        table.add(
            {"--list of a month with records, " + records,
             with_peak(f.month_list.program, f.month_list.program_kib),
             "grep -c of the month " + with_peak(f.month_list.baseline, f.month_list.baseline_kib),
             format_ratio(f.month_list.ratio()) + " grep", "at most 1.0x grep",
             f.month_list.ratio() <= 1.0});
    }
    for (const SizeFigures& f : figures) {
        table.add(
            {"--upcoming 30, " + format_count(f.records) + " records",
             with_peak(f.upcoming.program, f.upcoming.program_kib),
             "grep -c of every record " + with_peak(f.upcoming.baseline, f.upcoming.baseline_kib),
             format_ratio(f.upcoming.ratio()) + " grep", "at most 1.5x grep, 32 MiB",
             f.upcoming.ratio() <= 1.5 && f.upcoming.program_kib <= upcoming_memory_kib});
    }
    for (const SizeFigures& f : figures) {
        table.add({"--export-ics, " + format_count(f.records) + " records",
                   with_peak(f.export_ics.program, f.export_ics.program_kib),
                   "grep -c of every record " +
                       with_peak(f.export_ics.baseline, f.export_ics.baseline_kib),
                   format_ratio(f.export_ics.ratio()) + " grep", "at most 10x grep, 16 MiB",
                   f.export_ics.ratio() <= 10 && f.export_ics.program_kib <= export_memory_kib});
    }
    for (const SizeFigures& f : figures) {
        table.add({"--import of 1,000 cards into " + format_count(f.records) + " records",
                   with_peak(f.import.program, f.import.program_kib),
                   "cp + fsync of the result " + format_seconds(median(f.import.baseline)),
                   format_ratio(f.import.ratio()), "at most 2x", f.import.ratio() <= 2.0});
    }
    if (figures.size() >= 2) {
        const SizeFigures& a = figures[figures.size() - 2];
        const SizeFigures& b = figures.back();
        // On the processor's time: the wall time's flushes vary by more than
        // the pass over a tenth of the file takes.
        const double exponent =
            growth_exponent(figures, [](const SizeFigures& f) { return median(f.import_cpu); });
        const double copy_exponent = growth_exponent(
            figures, [](const SizeFigures& f) { return median(f.import.baseline); });
        table.add({"--import growth, " + format_count(a.records) + " to " +
                       format_count(b.records) + " records",
                   "exponent " + format_fixed(exponent, 2),
                   "cp + fsync: exponent " + format_fixed(copy_exponent, 2), "-",
                   "linear (exponent at most 1.1)", exponent <= 1.1});
    }
}

}  // namespace

std::vector<CommandPoint> measure_command_figures(const Settings& settings, FigureTable& table) {
    const fs::path cards = settings.out / "cards.vcf";
    if (!write_contact_cards(cards.string(), imported_cards))
        throw FigureFailure("cannot write " + cards.string());
    std::vector<SizeFigures> figures;
    for (const std::size_t records : settings.sizes)
        figures.push_back(measure_size(settings, records, cards));
    add_rows(figures, table);
    table.note(
        "Commands: on files of realistic fields, each run with its output on a pipe read to "
        "its end, under time(1) for its peak memory, pair by pair with its floor; ratios are " +
        (settings.repetitions == 1
             ? std::string("those of one pair")
             : "medians of the ratios of " + std::to_string(settings.repetitions) + " pairs") +
        ". An empty month: this month in the listing figures' file, every record dated "
        "next month. A month with records, --upcoming 30 and --export-ics: a file whose dates "
        "are spread over the year (next month holds a twelfth of the records, 30 days about "
        "as many). --import: 1,000 vCard 3.0 cards with realistic names, 250 with an "
        "anniversary (1,250 occasions), into the year-spread file put back before each run, "
        "against cp of the resulting file and an fsync of the copy; growth on the import's user "
        "and system time (the copy's on its wall time) less the smallest file's.");

    std::vector<CommandPoint> points;
    for (const SizeFigures& f : figures)
        points.push_back({f.records, f.bytes, median(f.empty_list.program),
                          median(f.month_list.program), median(f.month_list.baseline),
                          median(f.upcoming.program), median(f.export_ics.program),
                          median(f.upcoming.baseline), median(f.import.program),
                          median(f.import.baseline)});
    return points;
}

}  // namespace tamborix::bench
