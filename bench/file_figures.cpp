// The figures that grow with the occasion file: listing a month with no
// records in it, the peak memory of that run, and a deletion that matches
// nothing, each against its baseline on the same file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "child_process.h"
#include "figures.h"
#include "occasion_lines.h"
#include "process_usage.h"
#include "program_session.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

using std::chrono::steady_clock;

int this_month() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mon + 1;
}

struct ListingRun {
    double start_to_menu = 0;  // less the start pause
    double scan = 0;
    long peak_kib = 0;
};

ListingRun run_listing(const Settings& settings, const fs::path& directory) {
    const SteadyTime start = steady_clock::now();
    auto session = launch(settings.program, directory);
    if (!session->wait_for_text(2, "TAMBORIX", long_wait))
        throw FigureFailure("the title did not appear");
    if (!session->wait_for_text(1, "SPECIAL DATE ANNOUNCEMENT", long_wait))
        throw FigureFailure("the listing's heading did not appear");
    const SteadyTime heading = steady_clock::now();
    if (!wait_for_text_anywhere(*session, menu_line))
        throw FigureFailure("no menu after the listing");
    const SteadyTime menu = steady_clock::now();
    // The high-water mark, read before the end, covers the whole listing.
    const long peak = peak_resident_kib(session->pid()).value_or(0);
    terminate(*session);
    return {seconds_between(start, menu) - start_pause_seconds, seconds_between(heading, menu),
            peak};
}

// From Enter on a name that matches no record to the start screen that
// follows the rewritten file.
double run_deletion(const Settings& settings, const fs::path& directory) {
    auto session = launch(settings.program, directory);
    if (!wait_for_text_anywhere(*session, menu_line)) throw FigureFailure("no menu");
    session->send("u");
    if (!session->wait_for_text(6, "(A)dd name", long_wait)) throw FigureFailure("no entry screen");
    session->send("d");
    if (!session->wait_for_text(14, "-----------NAME-----------", long_wait))
        throw FigureFailure("no delete dialogue");
    session->send("QQQ");
    if (!session->wait_for_text(15, "? QQQ", long_wait))
        throw FigureFailure("the name was not echoed");
    const SteadyTime start = steady_clock::now();
    session->send("\r");
    if (!session->wait_for_text(2, "TAMBORIX", long_wait))
        throw FigureFailure("no start screen after the deletion");
    const SteadyTime end = steady_clock::now();
    terminate(*session);
    return seconds_between(start, end);
}

double copy_and_sync(const fs::path& file, const fs::path& copy) {
    fs::remove(copy);
    const SteadyTime start = steady_clock::now();
    const CommandRun run = run_command({"cp", file.string(), copy.string()});
    if (run.status != 0) throw FigureFailure("cp failed");
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw FigureFailure("fsync of the copy failed");
    ::close(fd);
    const double seconds = seconds_between(start, steady_clock::now());
    fs::remove(copy);
    return seconds;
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

std::string runs_label(int runs) {
    return runs == 1 ? "One run" : "Medians of " + std::to_string(runs) + " runs";
}

std::string kib(long value) {
    return std::to_string(value) + " KiB";
}

}  // namespace

fs::path sized_occasion_directory(const Settings& settings, std::size_t records) {
    static std::set<std::size_t> made;
    const fs::path directory = settings.out / ("records-" + std::to_string(records));
    if (!made.contains(records)) {
        fs::create_directories(directory);
        fs::remove(directory / "TEMP$$$");
        if (!write_occasion_file((directory / "TAMBORIX").string(), records,
                                 next_month(this_month())))
            throw FigureFailure("cannot write the occasion file in " + directory.string());
        made.insert(records);
    }
    return directory;
}

std::vector<ScanPoint> measure_file_figures(const Settings& settings, FigureTable& table) {
    char month_pattern[16];
    std::snprintf(month_pattern, sizeof month_pattern, "\"%02d/", this_month());
    std::vector<ScanPoint> points;
    std::vector<long> peaks;
    std::vector<std::pair<double, double>> deletions;  // program, baseline
    for (const std::size_t records : settings.sizes) {
        const fs::path directory = sized_occasion_directory(settings, records);
        const fs::path file = directory / "TAMBORIX";
        const std::uintmax_t bytes = fs::file_size(file);
        run_command({"cat", file.string()});  // warm the page cache once for everyone

        std::vector<double> program, scan, grep, cat, deletion, copy;
        long peak = 0;
        for (int r = 0; r < settings.repetitions; ++r) {
            const ListingRun run = run_listing(settings, directory);
            program.push_back(run.start_to_menu);
            scan.push_back(run.scan);
            peak = std::max(peak, run.peak_kib);
            const CommandRun g = run_command({"grep", "-c", month_pattern, file.string()});
            if (g.status > 1) throw FigureFailure("grep failed");
            grep.push_back(g.seconds);
            cat.push_back(run_command({"cat", file.string()}).seconds);
            deletion.push_back(run_deletion(settings, directory));
            copy.push_back(copy_and_sync(file, directory / "copy"));
        }
        if (fs::file_size(file) != bytes)
            table.note("the deletion changed the size of the file of " + records_label(records) +
                       " records");
        points.push_back(
            {records, bytes, median(program), median(scan), median(grep), median(cat)});
        peaks.push_back(peak);
        deletions.emplace_back(median(deletion), median(copy));
    }

    for (const ScanPoint& p : points) {
        table.add({"list an empty month, " + records_label(p.records) + " records",
                   format_seconds(p.program),
                   "grep " + format_seconds(p.grep) + ", cat " + format_seconds(p.cat),
                   format_ratio(p.program / p.grep) + " grep, " + format_ratio(p.program / p.cat) +
                       " cat",
                   "no slower than grep", p.program <= p.grep});
    }
    if (points.size() >= 2) {
        // Growth between the two largest files: an exponent of 1 is linear.
        const ScanPoint& a = points[points.size() - 2];
        const ScanPoint& b = points.back();
        const double size_ratio =
            std::log(static_cast<double>(b.records) / static_cast<double>(a.records));
        const double program_exponent = std::log(b.scan / a.scan) / size_ratio;
        const double grep_exponent = std::log(b.grep / a.grep) / size_ratio;
        table.add(
            {"listing growth, " + records_label(a.records) + " to " + records_label(b.records),
             "exponent " + format_fixed(program_exponent, 2) + ", " +
                 format_fixed(b.scan / static_cast<double>(b.records) * 1e9, 0) + " ns/record",
             "grep: exponent " + format_fixed(grep_exponent, 2) + ", " +
                 format_fixed(b.grep / static_cast<double>(b.records) * 1e9, 0) + " ns/record",
             format_ratio(b.scan / b.grep) + " grep", "linear (exponent at most 1.1)",
             program_exponent <= 1.1});
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const long growth = peaks[i] - peaks.front();
        table.add({"peak memory, " + records_label(points[i].records) + " records", kib(peaks[i]),
                   kib(peaks.front()) + " (" + records_label(points.front().records) + " records)",
                   format_signed(static_cast<double>(growth), 0) + " KiB",
                   "within 1 MiB of the smallest", growth <= 1024});
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [program, baseline] = deletions[i];
        table.add({"delete matching nothing, " + records_label(points[i].records) + " records",
                   format_seconds(program), "cp + fsync " + format_seconds(baseline),
                   format_ratio(program / baseline), "within 2x", program <= 2 * baseline});
    }
    table.note(
        "Listing: from the launch to the menu line on the screen, less the 300 ms start "
        "pause; the record loop alone (heading to menu) goes into the plot. " +
        runs_label(settings.repetitions) +
        "; grep -c of the month and cat > "
        "/dev/null on the same file, its pages cached.");
    table.note(
        "Deletion: from Enter on a name that matches no record to the start screen's title "
        "after the file is replaced; baseline: cp of the file plus one fsync of the copy.");
    return points;
}

}  // namespace tamborix::bench
