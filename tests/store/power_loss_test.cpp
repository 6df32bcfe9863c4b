// Power cuts at every call of each change to the occasion file. Each change
// runs once on the simulated disk to count its calls; then, for every call
// in turn, it runs again with the power cut there, and every way the disk
// can come back (each unflushed change kept, torn at sectors or lost) is
// read back through the table, as the next start of the program reads it,
// a redo record left beside the file applied. The file must be the one
// before the change or the one after it, and once the program has told the
// user a change is made, the one after it. The same holds for the reading
// that applies a redo record, cut at every call in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_time_error.h"
#include "simulated_disk.h"
#include "store/file_table.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

using Files = std::map<std::string, std::string>;
// The occasion file's bytes, or nothing when there is none.
using Outcome = std::optional<std::string>;

OccasionRecord numbered(int i) {
    return record("PERSON " + std::to_string(i), "03/" + std::to_string(10 + i % 20), "OCCASION");
}

// Records enough for several sectors.
std::string lines(int from, int to, int except = -1) {
    std::string bytes;
    for (int i = from; i < to; ++i)
        if (i != except) bytes += encode_record_line(numbered(i));
    return bytes;
}

void add(FileTable& files, const OccasionRecord& r, const std::function<void()>& told) {
    files.open_file(1, occasion_file, FileMode::Append);
    files.write_record(1, r);
    told();
    files.close_file(1);
}

// Records from..to-1 added as one change, as the import adds them.
void add_many(FileTable& files, int from, int to, const std::function<void()>& told) {
    std::vector<OccasionRecord> records;
    for (int i = from; i < to; ++i) records.push_back(numbered(i));
    files.add_records(occasion_file, [&](const std::vector<OccasionRecord>&) { return records; });
    told();
}

// Told of error 61 only when the change ran out of room.
void add_many_unless_full(FileTable& files, int from, int to, const std::function<void()>& told) {
    if (error_of([&] { add_many(files, from, to, [] {}); }) == error::disk_full) told();
}

// The deletion of one record; `meanwhile` runs between the copy and the
// replacement.
void delete_one(FileTable& files, int gone, const std::function<void()>& meanwhile,
                const std::function<void()>& told) {
    delete_records(
        files, [&](const OccasionRecord& r) { return r == numbered(gone); }, meanwhile);
    told();
}

struct Change {
    const char* name;
    Files before;
    // Runs the change with a table and another copy's table on the disk;
    // `told` marks each moment the user learns that a step is done.
    std::function<void(FileTable& table, FileTable& other, const std::function<void()>& told)> run;
    // The occasion file after 0, 1, ... steps the user was told of.
    std::vector<Outcome> states;
    // A write to that file that runs out of room after so many bytes.
    std::optional<std::pair<std::string, std::size_t>> room_runs_out = {};
    bool applies_redo = false;  // an append whose redo record a reading may apply
};

// The records up to the one whose line a sector boundary cuts, so that an
// add of that one writes across the boundary.
int records_before_boundary() {
    for (int n = 1;; ++n) {
        const std::uint64_t before = lines(0, n).size(), after = lines(0, n + 1).size();
        if (before / SimulatedDisk::sector_size != after / SimulatedDisk::sector_size &&
            after % SimulatedDisk::sector_size != 0)
            return n;
    }
}

std::vector<Change> changes() {
    const std::string old_lines = lines(0, 40);
    const int crossing = records_before_boundary();
    return {
        {"an add to an existing file",
         {{"TAMBORIX", old_lines}},
         [](FileTable& t, FileTable&, const auto& told) { add(t, numbered(40), told); },
         {old_lines, lines(0, 41)},
         {},
         true},
        {"an add to a file ending in end marks",
         {{"TAMBORIX", old_lines + "\x1a\x1a"}},
         [](FileTable& t, FileTable&, const auto& told) { add(t, numbered(40), told); },
         {old_lines + "\x1a\x1a", lines(0, 41)},
         {},
         true},
        {"an add to a file with bytes hidden behind an end mark",
         {{"TAMBORIX", old_lines + "\x1a" + "HIDDEN"}},
         [](FileTable& t, FileTable&, const auto& told) { add(t, numbered(40), told); },
         {old_lines + "\x1a" + "HIDDEN", lines(0, 41) + "\x1a" + "HIDDEN"},
         {},
         true},
        {"an add whose line crosses a sector boundary",
         {{"TAMBORIX", lines(0, crossing)}},
         [=](FileTable& t, FileTable&, const auto& told) { add(t, numbered(crossing), told); },
         {lines(0, crossing), lines(0, crossing + 1)},
         {},
         true},
        {"an add across a sector boundary before bytes hidden behind an end mark",
         {{"TAMBORIX", lines(0, crossing) + "\x1a" + "HIDDEN"}},
         [=](FileTable& t, FileTable&, const auto& told) { add(t, numbered(crossing), told); },
         {lines(0, crossing) + "\x1a" + "HIDDEN", lines(0, crossing + 1) + "\x1a" + "HIDDEN"},
         {},
         true},
        {"an add that creates the file",
         {},
         [](FileTable& t, FileTable&, const auto& told) {
             t.open_file(1, occasion_file, FileMode::Append);
             told();  // the entry screen is shown on a file that exists
             t.write_record(1, numbered(0));
             told();
             t.close_file(1);
         },
         {std::nullopt, std::string(), lines(0, 1)}},
        {"a deletion",
         {{"TAMBORIX", old_lines}},
         [](FileTable& t, FileTable&, const auto& told) {
             delete_one(
                 t, 7, [] {}, told);
         },
         {old_lines, lines(0, 40, 7)}},
        {"a deletion rebuilt after the other copy's add",
         {{"TAMBORIX", old_lines}},
         [](FileTable& t, FileTable& other, const auto& told) {
             delete_one(
                 t, 7, [&] { add(other, numbered(40), told); }, told);
         },
         {old_lines, lines(0, 41), lines(0, 41, 7)}},
        // The add's redo record is removed without a flush: the deletion's
        // new file must never meet it again after a power cut.
        {"an add, then a deletion",
         {{"TAMBORIX", old_lines}},
         [](FileTable& t, FileTable&, const auto& told) {
             add(t, numbered(40), told);
             delete_one(
                 t, 7, [] {}, told);
         },
         {old_lines, lines(0, 41), lines(0, 41, 7)}},
        // Told of error 61, the user must find the file as it was.
        {"an add that runs out of room part-way through its line",
         {{"TAMBORIX", old_lines}},
         [](FileTable& t, FileTable&, const auto& told) {
             t.open_file(1, occasion_file, FileMode::Append);
             if (error_of([&] { t.write_record(1, numbered(40)); }) == error::disk_full) told();
             t.close_file(1);
         },
         {lines(0, 41), old_lines},
         std::pair<std::string, std::size_t>{"TAMBORIX", 10}},
        // An import's lines span several sectors and go in as one append.
        {"an import of many records",
         {{"TAMBORIX", old_lines}},
         [](FileTable& t, FileTable&, const auto& told) { add_many(t, 40, 70, told); },
         {old_lines, lines(0, 70)},
         {},
         true},
        {"an import to a file ending in end marks",
         {{"TAMBORIX", old_lines + "\x1a\x1a"}},
         [](FileTable& t, FileTable&, const auto& told) { add_many(t, 40, 70, told); },
         {old_lines + "\x1a\x1a", lines(0, 70)},
         {},
         true},
        {"an import before bytes hidden behind an end mark",
         {{"TAMBORIX", old_lines + "\x1a" + "HIDDEN"}},
         [](FileTable& t, FileTable&, const auto& told) { add_many(t, 40, 70, told); },
         {old_lines + "\x1a" + "HIDDEN", lines(0, 70) + "\x1a" + "HIDDEN"},
         {},
         true},
        // Told of error 61, the user finds the file as it was, its hidden
        // bytes put back where the lines went over them.
        {"an import that runs out of room part-way through its lines",
         {{"TAMBORIX", old_lines + "\x1a" + "HIDDEN"}},
         [](FileTable& t, FileTable&, const auto& told) { add_many_unless_full(t, 40, 70, told); },
         {lines(0, 70) + "\x1a" + "HIDDEN", old_lines + "\x1a" + "HIDDEN"},
         std::pair<std::string, std::size_t>{"TAMBORIX", 300}},
        // Over end marks the lines need a redo record holding them.
        {"an import whose redo record runs out of room",
         {{"TAMBORIX", old_lines + "\x1a\x1a"}},
         [](FileTable& t, FileTable&, const auto& told) { add_many_unless_full(t, 40, 70, told); },
         {lines(0, 70), old_lines + "\x1a\x1a"},
         std::pair<std::string, std::size_t>{"TEMP$$$", 300}},
    };
}

// The occasion file after a reboot, read back through the table.
struct Reading {
    Outcome bytes;
    ReadOutcome records;
};

Reading read_back(const Files& files) {
    SimulatedDisk disk(files);
    FileTable table(disk, FileTable::standard_block_size);
    Reading reading;
    if (!table.file_exists(occasion_file)) return reading;
    table.open_file(1, occasion_file, FileMode::Input);
    reading.bytes = disk.visible_files().at("TAMBORIX");
    while (!table.at_end_of_file(1)) {
        if (error_of([&] {
                const OccasionRecord r = table.read_record(1);
                reading.records.records.push_back({r.name.str(), r.date.str(), r.occasion.str()});
            }) == error::input_past_end) {
            reading.records.incomplete = true;
            break;
        }
    }
    return reading;
}

ReadOutcome records_of(const Outcome& bytes) {
    if (!bytes) return {};
    return read_back({{"TAMBORIX", *bytes}}).records;
}

// Which of the steps the file is after a cut: the last one the user was
// told of, or the one under way; none when it is neither.
std::optional<std::size_t> step_reached(const Change& change, int told, const Outcome& bytes) {
    const auto last_told = static_cast<std::size_t>(told);
    for (std::size_t s = last_told; s <= last_told + 1 && s < change.states.size(); ++s)
        if (bytes == change.states[s]) return s;
    return std::nullopt;
}

// The change up to the power cut after `calls` calls (or whole, when it
// makes fewer); how many steps the user was told of by then.
struct ChangeRun {
    SimulatedDisk disk;
    int told = 0;
    long calls = 0;
};

void run_until_cut(const Change& change, std::optional<long> calls, ChangeRun& run) {
    if (calls) run.disk.cut_power_after(*calls);
    if (change.room_runs_out)
        run.disk.run_out_of_room_writing(change.room_runs_out->first, change.room_runs_out->second);
    try {
        FileTable table(run.disk, FileTable::standard_block_size);
        FileTable other(run.disk, FileTable::standard_block_size);
        change.run(table, other, [&] { ++run.told; });
    } catch (const PowerCut&) {
    }
    run.calls = run.disk.calls();
}

constexpr std::size_t most_patterns = 4096;

struct Totals {
    long crash_points = 0;
    long states = 0;
};

// Cuts the change at every call and reads back every disk state after each
// cut; `seen` is given each of those states. Prints the counts: crash
// points, disk states, sampled points, and how many states read back as
// each of the change's outcomes.
void cut_everywhere(const Change& change, std::mt19937_64& generator, std::uint64_t start_value,
                    Totals& totals, bool quiet = false,
                    const std::function<void(const Files&)>& seen = {}) {
    SCOPED_TRACE(change.name);
    ChangeRun whole{SimulatedDisk(change.before)};
    run_until_cut(change, std::nullopt, whole);
    ASSERT_EQ(whole.told + 1, static_cast<int>(change.states.size()));
    ASSERT_EQ(whole.disk.visible_files().count("TAMBORIX")
                  ? Outcome(whole.disk.visible_files().at("TAMBORIX"))
                  : Outcome(),
              change.states.back());

    std::vector<long> outcome_counts(change.states.size());
    long change_patterns = 0, sampled_points = 0;
    for (long at = 0; at <= whole.calls; ++at) {
        ChangeRun cut{SimulatedDisk(change.before)};
        run_until_cut(change, at, cut);
        const SimulatedDisk::Recovery recovery = cut.disk.recoveries(most_patterns, generator);
        sampled_points += recovery.sampled ? 1 : 0;
        for (const Files& files : recovery.states) {
            if (seen) seen(files);
            const Reading reading = read_back(files);
            const std::optional<std::size_t> step = step_reached(change, cut.told, reading.bytes);
            if (step) {
                EXPECT_EQ(reading.records, records_of(change.states[*step]));
                ++outcome_counts[*step];
            } else {
                ADD_FAILURE() << "power cut after call " << at << " of " << whole.calls << ", "
                              << cut.told << " steps told: the file reads as "
                              << (reading.bytes ? describe(reading.records) : "missing")
                              << " (generator start value " << start_value << ")";
                return;
            }
        }
        change_patterns += static_cast<long>(recovery.states.size());
    }
    totals.crash_points += whole.calls + 1;
    totals.states += change_patterns;
    if (quiet) return;
    std::printf(
        "%s: %ld crash points, %ld disk states after them (%ld points sampled), "
        "outcomes by state:",
        change.name, whole.calls + 1, change_patterns, sampled_points);
    for (const long n : outcome_counts) std::printf(" %ld", n);
    std::printf("\n");
}

TEST(PowerLoss, EveryCrashLeavesTheOldFileOrTheNewOne) {
    // The generator's start value is printed so that a failing sample can be
    // drawn again.
    const std::uint64_t start_value = std::random_device()();
    std::mt19937_64 generator(start_value);
    Totals totals;
    for (const Change& change : changes()) cut_everywhere(change, generator, start_value, totals);
    std::printf(
        "%zu changes, %ld crash points, %ld disk states read back; generator start value "
        "%llu\n",
        changes().size(), totals.crash_points, totals.states,
        static_cast<unsigned long long>(start_value));
}

// An import that runs out of room, on a disk whose flushes of the file then
// fail: the undoing cannot be made durable, so the redo record must stay,
// and every way the disk can come back reads as the old file or the new.
TEST(PowerLoss, AnUndoThatCannotBeMadeDurableKeepsTheRedoRecord) {
    const std::string old_lines = lines(0, 40), new_lines = lines(0, 70);
    SimulatedDisk disk({{"TAMBORIX", old_lines}});
    disk.run_out_of_room_writing("TAMBORIX", 300);
    disk.fail_flushes_of("TAMBORIX");
    {
        FileTable table(disk, FileTable::standard_block_size);
        EXPECT_EQ(error_of([&] { add_many(table, 40, 70, [] {}); }), error::device_fault);
    }
    EXPECT_EQ(disk.visible_files().count("TEMP$$$"), 1u) << "the redo record was removed";
    std::mt19937_64 generator(1);
    const SimulatedDisk::Recovery recovery = disk.recoveries(most_patterns, generator);
    ASSERT_FALSE(recovery.states.empty());
    for (const Files& files : recovery.states) {
        const Outcome bytes = read_back(files).bytes;
        EXPECT_TRUE(bytes == old_lines || bytes == new_lines)
            << (bytes ? describe(read_back(files).records) : "missing");
    }
}

// Every disk state an add or an import can leave that the next reading
// changes (a redo record applied, or an append cut off part-way cut back):
// that reading, cut at each of its calls, must leave a disk that reads as
// what the whole reading makes of it.
TEST(PowerLoss, EveryCrashWhileARecordIsAppliedLeavesWhatItMakes) {
    const std::uint64_t start_value = std::random_device()();
    std::mt19937_64 generator(start_value);
    long adds = 0;
    for (const Change& change : changes()) {
        if (!change.applies_redo) continue;
        ++adds;
        std::set<Files> to_apply;
        Totals ignored;
        cut_everywhere(change, generator, start_value, ignored, true, [&](const Files& files) {
            if (files.count("TAMBORIX") && Outcome(files.at("TAMBORIX")) != read_back(files).bytes)
                to_apply.insert(files);
        });
        Totals totals;
        std::set<Outcome> made;
        for (const Files& start : to_apply) {
            const Outcome outcome = read_back(start).bytes;
            made.insert(outcome);
            const Change reading{"applying the record",
                                 start,
                                 [](FileTable& t, FileTable&, const auto&) {
                                     t.open_file(1, occasion_file, FileMode::Input);
                                     t.close_file(1);
                                 },
                                 {outcome}};
            cut_everywhere(reading, generator, start_value, totals, true);
        }
        std::printf(
            "%s, then a reading that applies its record: %zu disk states to start from "
            "(reading as %s), %ld crash points, %ld disk states after them, all reading as "
            "what the whole reading makes\n",
            change.name, to_apply.size(),
            made.empty()                            ? "nothing"
            : made.size() == 2                      ? "the old file or the new one"
            : *made.begin() == change.states.back() ? "the new file"
                                                    : "the old file",
            totals.crash_points, totals.states);
    }
    EXPECT_EQ(adds, 8);
}

// A kill at any call of an add or an import leaves its writes in the page
// cache, unflushed; the next reading judges the file by the record and
// removes it; a power cut at any call of that reading, or after it, must
// leave the old file or the new one, and the new one once the user was told.
TEST(PowerLoss, AKillThenAReadingThenAPowerCutLeavesTheOldFileOrTheNewOne) {
    std::mt19937_64 generator(1);
    long adds = 0;
    for (const Change& change : changes()) {
        if (!change.applies_redo) continue;
        ++adds;
        SCOPED_TRACE(change.name);
        ChangeRun whole{SimulatedDisk(change.before)};
        run_until_cut(change, std::nullopt, whole);
        long states = 0;
        for (long killed_at = 0; killed_at <= whole.calls; ++killed_at) {
            ChangeRun killed{SimulatedDisk(change.before)};
            run_until_cut(change, killed_at, killed);
            killed.disk.revive();
            for (long cut_at = 0;; ++cut_at) {
                SimulatedDisk disk = killed.disk;
                disk.cut_power_after(cut_at);
                const long before = disk.calls();
                try {
                    FileTable table(disk, FileTable::standard_block_size);
                    table.open_file(1, occasion_file, FileMode::Input);
                    table.close_file(1);
                } catch (const PowerCut&) {
                }
                const SimulatedDisk::Recovery recovery = disk.recoveries(most_patterns, generator);
                for (const Files& files : recovery.states) {
                    const Outcome bytes = read_back(files).bytes;
                    const bool found = step_reached(change, killed.told, bytes).has_value();
                    EXPECT_TRUE(found) << "killed after call " << killed_at << ", power cut after "
                                       << cut_at << " calls of the reading: "
                                       << (bytes ? describe(read_back(files).records) : "missing");
                    if (!found) return;
                }
                states += static_cast<long>(recovery.states.size());
                if (!disk.power_cut() || disk.calls() - before < cut_at) break;
            }
        }
        std::printf("%s, killed at each of %ld calls, then read and cut: %ld disk states\n",
                    change.name, whole.calls + 1, states);
    }
    EXPECT_EQ(adds, 8);
}

}  // namespace
}  // namespace tamborix::test
