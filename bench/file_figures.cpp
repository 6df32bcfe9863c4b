// The figures that grow with the occasion file, for short and for realistic
// field lengths: listing a month with no records in it, the peak memory of
// that run, and the deletion of one record, each against its baselines on
// the same file, run pair by pair.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "child_process.h"
#include "figures.h"
#include "floors.h"
#include "occasion_lines.h"
#include "process_usage.h"
#include "program_session.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

using std::chrono::steady_clock;

// tm_mon counts from 0, so January comes back as 1. Local time is used.
int this_month() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mon + 1;
}

struct ListingRun {
    double start_to_menu = 0;  // less the start pause
    double scan = 0;
    // 0 when no peak could be read.
    long peak_kib = 0;
};

// Launches the program and takes the time at the heading and at the menu. The waits must follow
// the order in which the program draws its screens. split_seen tells the caller whether the two
// moments were really seen apart.
ListingRun run_listing_once(const Settings& settings, const fs::path& directory, bool& split_seen) {
    const SteadyTime start = steady_clock::now();
    auto session = launch(settings.program, directory);
    if (!session->wait_for_text(2, "TAMBORIX", long_wait))
        throw FigureFailure("the title did not appear");
    if (!session->wait_for_text(1, "SPECIAL DATE ANNOUNCEMENT", long_wait))
        throw FigureFailure("the listing's heading did not appear");
    const SteadyTime heading = steady_clock::now();
    // Checked right after the heading was seen. If the menu line is already there, both came in
    // together and the heading-to-menu time says nothing about the record loop.
    split_seen = !row_holding(*session, menu_line);
    if (!wait_for_text_anywhere(*session, menu_line))
        throw FigureFailure("no menu after the listing");
    const SteadyTime menu = steady_clock::now();
    // The high-water mark, read before the end, covers the whole listing.
    const long peak = peak_resident_kib(session->pid()).value_or(0);
    terminate(*session);
    // Only the first span contains the start pause, so it is subtracted there and not from the
    // record loop's time.
    return {seconds_between(start, menu) - start_pause_seconds, seconds_between(heading, menu),
            peak};
}

// The heading goes out before the file is read, but the pseudo-terminal
// may hand it on only once the busy program lets the kernel's worker run:
// heading and menu then arrive in one read and the run shows no record loop.
// Such a run is taken again (its time to the menu is not affected).
ListingRun run_listing(const Settings& settings, const fs::path& directory) {
    constexpr int tries = 5;
    ListingRun run;
    for (int attempt = 0; attempt < tries; ++attempt) {
        bool split_seen = false;
        run = run_listing_once(settings, directory, split_seen);
        if (split_seen) break;
    }
    // After five tries without a split the last run is returned as it is: its time to the menu
    // still counts, but its scan time may be close to zero.
    return run;
}

// From Enter on the name of the file's one "QQQ" record, with the answer
// 'y' typed ahead, to the start screen that follows the rewritten file.
double run_deletion(const Settings& settings, const fs::path& directory) {
    // Each key is sent only after the screen that expects it has appeared. Everything up to the
    // echoed name is preparation and stays outside the timed span.
    auto session = launch(settings.program, directory);
    if (!wait_for_text_anywhere(*session, menu_line)) throw FigureFailure("no menu");
    session->send("u");
    if (!session->wait_for_text(6, "(A)dd name", long_wait)) throw FigureFailure("no entry screen");
    session->send("d");
    if (!session->wait_for_text(14, "-----------NAME-----------", long_wait))
        throw FigureFailure("no delete dialogue");
    session->send(deleted_name);
    if (!session->wait_for_text(15, std::string("? ") + deleted_name, long_wait))
        throw FigureFailure("the name was not echoed");
    const SteadyTime start = steady_clock::now();
    // Enter and the answer go out in one write, so the time does not include a wait for the
    // question to be drawn and noticed.
    session->send("\ry");
    if (!session->wait_for_text(2, "TAMBORIX", long_wait))
        throw FigureFailure("no start screen after the deletion");
    const SteadyTime end = steady_clock::now();
    terminate(*session);
    return seconds_between(start, end);
}

// What a deletion has to do at the least: copy the file, make the copy
// durable, rename it and make the directory durable.
double copy_sync_rename(const fs::path& file, const fs::path& directory) {
    const fs::path copy = directory / "copy", renamed = directory / "copy.renamed";
    // Clears what a failed earlier call may have left behind, before the clock starts. Removing a
    // file that does not exist is not an error.
    fs::remove(copy);
    fs::remove(renamed);
    const SteadyTime start = steady_clock::now();
    const CommandRun run = run_command({"cp", file.string(), copy.string()});
    if (run.status != 0) throw FigureFailure("cp failed");
    // cp has already closed its own descriptor. fsync works on the file and not on the descriptor
    // that wrote it, so opening the copy again is enough to flush its data.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw FigureFailure("fsync of the copy failed");
    ::close(fd);
    if (::rename(copy.c_str(), renamed.c_str()) != 0) throw FigureFailure("rename failed");
    // The rename changes the directory and not the file, so the new name needs a sync of its own
    // to be durable.
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) throw FigureFailure("fsync of the directory failed");
    ::close(dir);
    const double seconds = seconds_between(start, steady_clock::now());
    fs::remove(renamed);
    return seconds;
}

std::string pairs_label(int runs) {
    return runs == 1 ? "one pair of runs"
                     : "medians of the ratios of " + std::to_string(runs) + " pairs of runs";
}

std::string kib(long value) {
    return std::to_string(value) + " KiB";
}

// The records are dated next month, so listing the current month has to go through the whole file
// and finds nothing to show.
void write_file(const fs::path& directory, std::size_t records, FieldLengths lengths) {
    if (!write_occasion_file((directory / "TAMBORIX").string(), records, next_month(this_month()),
                             lengths))
        throw FigureFailure("cannot write the occasion file in " + directory.string());
}

// peak is the highest of all runs; the times are medians.
struct SizeFigures {
    ScanPoint point;
    long peak = 0;
    double deletion = 0, copy = 0, deletion_ratio = 0;
    double grep_ratio = 0, scan_ratio = 0;  // pair by pair
};

// Runs the program and its baselines in turn within each repetition, so that a slow spell of the
// machine tends to hit both sides of a ratio. The pushes must stay in step, because the ratios
// pair the vectors by index.
SizeFigures measure_size(const Settings& settings, std::size_t records, FieldLengths lengths,
                         const std::string& month_pattern) {
    const fs::path directory = sized_occasion_directory(settings, records, lengths);
    const fs::path file = directory / "TAMBORIX";
    const std::uintmax_t bytes = fs::file_size(file);
    run_command({"cat", file.string()});  // warm the page cache once for everyone

    std::vector<double> program, scan, grep, cat, read, lines, deletion, copy;
    SizeFigures f;
    for (int r = 0; r < settings.repetitions; ++r) {
        const ListingRun run = run_listing(settings, directory);
        program.push_back(run.start_to_menu);
        scan.push_back(run.scan);
        f.peak = std::max(f.peak, run.peak_kib);
        const CommandRun g = run_command_on_pipe({"grep", "-c", month_pattern, file.string()});
        // grep exits with 1 when no line matches, which is the expected result for an empty month.
        // Only a higher status is an error.
        if (g.status > 1) throw FigureFailure("grep failed");
        grep.push_back(g.seconds);
        cat.push_back(run_command({"cat", file.string()}).seconds);
        read.push_back(cached_read_seconds(file));
        lines.push_back(line_scan_seconds(file));
        deletion.push_back(run_deletion(settings, directory));
        // The file must have become smaller than before the first run; otherwise the time just
        // taken was not that of a deletion.
        if (fs::file_size(file) >= bytes) throw FigureFailure("the deletion removed nothing");
        // Puts the deleted record back for the next repetition and for later users of the
        // directory. It comes before the copy so that the baseline handles the full file too.
        write_file(directory, records, lengths);
        copy.push_back(copy_sync_rename(file, directory));
    }
    // Filled by position, so the order must follow ScanPoint's members. The times are all doubles,
    // and a swap would compile unnoticed.
    f.point = {records,      lengths,     bytes,        median(program), median(scan),
               median(grep), median(cat), median(read), median(lines)};
    // A median of ratios differs from a ratio of medians: program times 2, 4, 9 against grep's 1,
    // 4, 3 give ratios 2, 1, 3 and a median of 2, while the medians alone give 4 / 3.
    f.grep_ratio = median_ratio(program, grep);
    f.scan_ratio = median_ratio(scan, lines);
    f.deletion = median(deletion);
    f.copy = median(copy);
    f.deletion_ratio = median_ratio(deletion, copy);
    return f;
}

// Takes the first entry as the smallest file and the last as the largest, so the sizes have to be
// given in ascending order.
void add_rows(const std::vector<SizeFigures>& figures, FieldLengths lengths, FigureTable& table) {
    const std::string kind = label_of(lengths);
    for (const SizeFigures& f : figures) {
        const ScanPoint& p = f.point;
        table.add({"list an empty month, " + format_count(p.records) + " records, " + kind,
                   format_seconds(p.program) + " (record loop " + format_seconds(p.scan) + ")",
                   "grep " + format_seconds(p.grep) + "; memchr scan " + format_seconds(p.lines) +
                       ", cached read " + format_seconds(p.read) + ", cat " + format_seconds(p.cat),
                   format_ratio(f.grep_ratio) + " grep; loop " + format_ratio(f.scan_ratio) +
                       " memchr scan",
                   "at most 1.0x grep, 3x memchr scan",
                   f.grep_ratio <= 1.0 && f.scan_ratio <= 3.0});
    }
    if (figures.size() >= 2) {
        // Growth between the two largest files: an exponent of 1 is linear.
        // Timed on the time to the menu less the smallest file's (launching
        // and drawing, the same for every file) where there is one: the
        // record loop's own figure starts at the heading's arrival, which the
        // kernel may hold back while the program is busy.
        const ScanPoint& a = figures[figures.size() - 2].point;
        const ScanPoint& b = figures.back().point;
        const ScanPoint& smallest = figures.front().point;
        // With only two sizes the smaller of the compared files is also the smallest, and
        // subtracting it from itself would leave zero to divide by. The record loop and grep's
        // whole time are used then.
        const bool fixed_cost_known = figures.size() >= 3;
        auto program_growth = [&](const ScanPoint& p) {
            return fixed_cost_known ? p.program - smallest.program : p.scan;
        };
        auto grep_growth = [&](const ScanPoint& p) {
            return fixed_cost_known ? p.grep - smallest.grep : p.grep;
        };
        // Counts the same records that the growth covers: from 1,000 to 1,000,000 with the
        // smallest subtracted, the time is spread over 999,000.
        const double records_added =
            static_cast<double>(b.records - (fixed_cost_known ? smallest.records : 0));
        // If time grows as records to the power k, then k is log(time ratio) / log(size ratio).
        // For ten times the records, ten times the time gives 1, and twenty times gives about
        // 1.30, which misses the target of 1.1.
        const double size_ratio =
            std::log(static_cast<double>(b.records) / static_cast<double>(a.records));
        const double program_exponent =
            std::log(program_growth(b) / program_growth(a)) / size_ratio;
        const double grep_exponent = std::log(grep_growth(b) / grep_growth(a)) / size_ratio;
        table.add({"listing growth, " + format_count(a.records) + " to " + format_count(b.records) +
                       ", " + kind,
                   "exponent " + format_fixed(program_exponent, 2) + ", " +
                       format_fixed(program_growth(b) / records_added * 1e9, 0) + " ns/record",
                   "grep: exponent " + format_fixed(grep_exponent, 2) + ", " +
                       format_fixed(grep_growth(b) / records_added * 1e9, 0) + " ns/record",
                   format_ratio(program_growth(b) / grep_growth(b)) + " grep",
                   "linear (exponent at most 1.1)", program_exponent <= 1.1});
        // The highest peak need not belong to the largest file, so it is searched for and shown
        // with its own record count.
        const auto largest =
            std::max_element(figures.begin(), figures.end(),
                             [](const auto& x, const auto& y) { return x.peak < y.peak; });
        const long growth = largest->peak - figures.front().peak;
        table.add({"peak memory, " + format_count(figures.front().point.records) + " to " +
                       format_count(b.records) + " records, " + kind,
                   kib(largest->peak) + " (" + format_count(largest->point.records) + " records)",
                   kib(figures.front().peak) + " (" + format_count(figures.front().point.records) +
                       " records)",
                   format_signed(static_cast<double>(growth), 0) + " KiB",
                   "within 1 MiB of the smallest", growth <= 1024});
    }
    // Stands outside the two-size condition, so a run with a single size still gets its deletion
    // row.
    for (const SizeFigures& f : figures) {
        table.add({"delete one record of " + format_count(f.point.records) + ", " + kind,
                   format_seconds(f.deletion),
                   "cp + fsync + rename + directory fsync " + format_seconds(f.copy),
                   format_ratio(f.deletion_ratio), "at most 1.5x", f.deletion_ratio <= 1.5});
    }
}

}  // namespace

fs::path sized_occasion_directory(const Settings& settings, std::size_t records,
                                  FieldLengths lengths) {
    // Lives as long as the process: the first request for a size and length writes the file, even
    // over one from an earlier run, and later requests reuse it.
    static std::set<std::pair<std::size_t, FieldLengths>> made;
    const fs::path directory =
        settings.out /
        ((lengths == FieldLengths::Short ? "records-" : "realistic-") + std::to_string(records));
    if (!made.contains({records, lengths})) {
        fs::create_directories(directory);
        fs::remove(directory / "TEMP$$$");
        write_file(directory, records, lengths);
        // Recorded only after the write has succeeded, so a failed attempt is made again on the
        // next request.
        made.insert({records, lengths});
    }
    return directory;
}

std::vector<ScanPoint> measure_file_figures(const Settings& settings, FigureTable& table) {
    char month_pattern[16];
    // In March this is "03/ with the opening quote included. Quote and slash tie the number to the
    // start of a quoted field, so a 03 further inside does not match.
    std::snprintf(month_pattern, sizeof month_pattern, "\"%02d/", this_month());
    std::vector<ScanPoint> points;
    for (const FieldLengths lengths : {FieldLengths::Short, FieldLengths::Realistic}) {
        // A fresh list for each field length, so growth and peak memory are compared only between
        // files of the same kind.
        std::vector<SizeFigures> figures;
        for (const std::size_t records : settings.sizes)
            figures.push_back(measure_size(settings, records, lengths, month_pattern));
        add_rows(figures, lengths, table);
        for (const SizeFigures& f : figures) points.push_back(f.point);
    }
    table.note(
        "Listing: from the launch to the menu line on the screen, less the 300 ms start "
        "pause, against grep -c of the month with its output on a pipe; the record loop "
        "(heading to menu) against a memchr for every line end over the file read in 64 KiB "
        "blocks in the benchmark's own process. Ratios are " +
        pairs_label(settings.repetitions) +
        " (program, baselines, program, ...), the file's pages cached. Growth: the time "
        "to the menu less the smallest file's, against grep's less its own on the smallest "
        "file.");
    table.note(
        "Deletion: from Enter on the name of the file's one QQQ record, with the answer y "
        "typed ahead, to the start screen's title after the file is replaced; the file is "
        "written afresh after each run.");
    return points;
}

}  // namespace tamborix::bench
