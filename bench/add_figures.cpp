// One add at every size of occasion file with realistic fields, against a
// durable append of one line (an O_APPEND write and an fdatasync) on the
// same disk, pair by pair: the store's add as the entry screen makes it
// (open to add, write the record, close) in this process; and the add
// through the screens in one session of the program, whose floor is the
// append and the terminal's own round trip, measured in the same session.
#include <algorithm>

#include "disk_floors.h"
#include "figures.h"
#include "occasion_lines.h"
#include "program_session.h"
#include "store/file_table.h"
#include "support/program_texts.h"

namespace tamborix::bench {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {

// The pairs of one size: adds are short, so more of them than of the
// other figures.
int pairs_of(const Settings& settings) {
    return std::max(5, 3 * settings.repetitions);
}

// The entry screen as it is drawn afresh after an add: its menu on row 6,
// everything below it blank.
bool fresh_entry_screen(const e2e::TerminalSession& session) {
    if (session.row_codes(6).find(test_support::entry_menu_text) == std::string::npos) return false;
    for (int row = 7; row <= session.screen().rows(); ++row)
        if (session.row_codes(row).find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

void wait_for(e2e::TerminalSession& session, int row, std::string_view text) {
    if (!session.wait_for_text(row, text, long_wait))
        throw FigureFailure("no \"" + std::string(text) + "\" on row " + std::to_string(row));
}

// From the confirmation's Enter to the entry screen drawn again, ready for
// the next add: the line is in the file by then.
double run_add(e2e::TerminalSession& session, std::size_t number, double* round_trip) {
    const SteadyTime asked = steady_clock::now();
    session.send("a");
    wait_for(session, 7, test_support::name_prompt);
    *round_trip = seconds_between(asked, steady_clock::now());
    session.send("ADDED " + std::to_string(number) + "\r");
    wait_for(session, 8, test_support::date_prompt);
    session.send("01/15\r");
    wait_for(session, 9, test_support::occasion_prompt);
    session.send("BIRTHDAY\r");
    wait_for(session, 11, test_support::confirm_prompt);
    const SteadyTime start = steady_clock::now();
    session.send("Y\r");
    if (!session.wait_until(fresh_entry_screen, long_wait))
        throw FigureFailure("no entry screen after the add");
    return seconds_between(start, steady_clock::now());
}

struct AddFigures {
    std::size_t records = 0;
    std::vector<double> add, append, round_trip;
    std::vector<double> store_add, store_append;
};

// The store's add, the entry screen's table kept from one add to the next,
// in a directory of its own, alternating with the append: one first, then
// the other.
void measure_store_adds(const fs::path& source, const fs::path& directory,
                        const fs::path& floor_file, const std::string& line, int pairs,
                        AddFigures& f) {
    fs::create_directories(directory);
    fs::remove(directory / "TEMP$$$");
    fs::copy_file(source, directory / "TAMBORIX", fs::copy_options::overwrite_existing);
    const fs::path outside = fs::current_path();
    fs::current_path(directory);
    const OccasionRecord record{BasicString("ADDED PERSON"), BasicString("03/14"),
                                BasicString("BIRTHDAY")};
    FileTable files(FileTable::large_block_size);
    const auto add = [&] {
        const SteadyTime start = steady_clock::now();
        files.open_file(1, "TAMBORIX", FileMode::Append);
        files.write_record(1, record);
        files.close_file(1);
        return seconds_between(start, steady_clock::now());
    };
    add();  // the first finds the end of data, as the start screen's listing would
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            f.store_add.push_back(add());
            f.store_append.push_back(durable_append_seconds(floor_file, line));
        } else {
            f.store_append.push_back(durable_append_seconds(floor_file, line));
            f.store_add.push_back(add());
        }
    }
    fs::current_path(outside);
}

AddFigures measure_size(const Settings& settings, std::size_t records) {
    // A copy of the listing figures' file, so the added lines stay out of
    // every other figure.
    const fs::path source = sized_occasion_directory(settings, records, FieldLengths::Realistic);
    const fs::path directory = settings.out / ("add-" + std::to_string(records));
    fs::create_directories(directory);
    fs::remove(directory / "TEMP$$$");
    fs::copy_file(source / "TAMBORIX", directory / "TAMBORIX",
                  fs::copy_options::overwrite_existing);
    const fs::path floor_file = directory / "appended";
    fs::copy_file(source / "TAMBORIX", floor_file, fs::copy_options::overwrite_existing);
    const std::uintmax_t bytes = fs::file_size(directory / "TAMBORIX");

    AddFigures f;
    f.records = records;
    auto session = launch(settings.program, directory);
    if (!wait_for_text_anywhere(*session, menu_line)) throw FigureFailure("no menu");
    session->send("u");
    wait_for(*session, 6, test_support::entry_menu_text);
    const std::string line = occasion_line(records, records + 1, 1, FieldLengths::Realistic);
    for (int r = 0; r < pairs_of(settings); ++r) {
        double round_trip = 0;
        f.add.push_back(run_add(*session, static_cast<std::size_t>(r), &round_trip));
        f.round_trip.push_back(round_trip);
        f.append.push_back(durable_append_seconds(floor_file, line));
    }
    terminate(*session);
    if (fs::file_size(directory / "TAMBORIX") <= bytes) throw FigureFailure("nothing was added");
    measure_store_adds(source / "TAMBORIX", settings.out / ("store-add-" + std::to_string(records)),
                       floor_file, line, 10 * pairs_of(settings), f);
    return f;
}

}  // namespace

std::vector<AddPoint> measure_add_figures(const Settings& settings, FigureTable& table) {
    std::vector<AddFigures> figures;
    for (const std::size_t records : settings.sizes)
        figures.push_back(measure_size(settings, records));
    for (const AddFigures& f : figures) {
        const double ratio = median_ratio(f.store_add, f.store_append);
        table.add({"one add to " + format_count(f.records) + " records, realistic fields",
                   format_seconds(median(f.store_add)),
                   "durable append (O_APPEND write + fdatasync) " +
                       format_seconds(median(f.store_append)),
                   format_ratio(ratio), "at most 3x", ratio <= 3.0});
    }
    for (const AddFigures& f : figures) {
        std::vector<double> floors;
        for (std::size_t i = 0; i < f.append.size(); ++i)
            floors.push_back(f.append[i] + f.round_trip[i]);
        const double ratio = median_ratio(f.add, floors);
        table.add({"one add through the screen, " + format_count(f.records) + " records",
                   format_seconds(median(f.add)),
                   "durable append " + format_seconds(median(f.append)) +
                       " + the terminal's round trip " + format_seconds(median(f.round_trip)),
                   format_ratio(ratio), "at most 3x", ratio <= 3.0});
        table.note("Through the screen, " + format_count(f.records) +
                   " records: against the durable append alone " +
                   format_ratio(median_ratio(f.add, f.append)) + ".");
    }
    table.note(
        "Add: the store's add as the entry screen makes it (open to add, write the record, "
        "close; one table from add to add), in the benchmark's process, against opening a copy "
        "of the same file in the same directory with O_APPEND, writing one line, fdatasync and "
        "close; medians of the ratios of " +
        std::to_string(10 * pairs_of(settings)) +
        " pairs, one first then the other. Through the screen: on the entry screen, A, a name, "
        "01/15, BIRTHDAY, then from the confirmation's Y and Enter to the entry screen drawn "
        "afresh, against the same append plus the terminal's round trip in the same pair (from "
        "the A to its prompt drawn: the key through the pseudo-terminal, read, drawn, and read "
        "back by the benchmark); " +
        std::to_string(pairs_of(settings)) +
        " pairs, taken one after the other in one session of the program.");
    std::vector<AddPoint> points;
    for (const AddFigures& f : figures)
        points.push_back({f.records, median(f.store_add), median(f.store_append)});
    return points;
}

}  // namespace tamborix::bench
