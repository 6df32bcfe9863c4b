// The import's tally at two sizes, beside its floor run in the same binary.
// Tallied from lists: the record lines of the file and of the import put in
// one hash set is the floor; equal ratios of tally to floor at 10,000 and
// at 100,000 records (of each) show the tally growing with the file and the
// import, not their product. Tallied as the import reads a file, 1,000
// entries against files of 100,000 and 1,000,000 realistic lines held in
// memory: the floor is counting the file's lines, as grep -c does, and
// equal ratios at the two sizes show one pass, linear in the file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/exchange_helper/import_tally.h"
#include "occasion_lines.h"
#include "store/record_grammar.h"
#include "store/record_line.h"
#include "store/record_reader.h"

namespace tamborix::bench {
namespace {

OccasionRecord numbered(const char* kind, long i) {
    const std::string day = std::to_string(10 + i % 18);
    return {BasicString(std::string(kind) + " PERSON " + std::to_string(i)),
            BasicString("0" + std::to_string(1 + i % 9) + "/" + day), BasicString("BIRTHDAY")};
}

// Half of the import is in the file already; a quarter gives no occasion.
struct Workload {
    std::vector<OccasionRecord> present;
    std::vector<FoundEntry> found;
};

Workload workload(long n) {
    Workload w;
    for (long i = 0; i < n; ++i) w.present.push_back(numbered("FILE", i));
    for (long i = 0; i < n; ++i) {
        OccasionRecord r = numbered(i % 2 ? "FILE" : "NEW", i);
        const bool guessed = i % 4 == 1;
        if (guessed) r.occasion = BasicString("NONE");
        w.found.push_back({"cards.vcf:" + std::to_string(i), {r, 1, "who", "", guessed}});
    }
    return w;
}

void tally_of(benchmark::State& state) {
    const Workload w = workload(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tally(w.found, w.present));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void floor_of_hashing_the_lines(benchmark::State& state) {
    const Workload w = workload(state.range(0));
    for (auto _ : state) {
        std::unordered_set<std::string> lines;
        for (const OccasionRecord& r : w.present) lines.insert(encode_record_line(r));
        for (const FoundEntry& f : w.found) lines.insert(encode_record_line(f.occasion.record));
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

class MemoryFile final : public ByteSource {
  public:
    explicit MemoryFile(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        if (offset >= m_bytes.size()) return 0;
        size = std::min<std::size_t>(size, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, size);
        return size;
    }

  private:
    const std::string& m_bytes;
};

// A file of realistic lines, and 1,000 cards: every tenth a record of the
// file, every fourth without an occasion, the rest new.
struct FileWorkload {
    std::string bytes;
    std::vector<FoundEntry> found;
};

const FileWorkload& file_workload(std::size_t records) {
    static std::vector<std::pair<std::size_t, FileWorkload>> made;
    for (const auto& [size, w] : made)
        if (size == records) return w;
    FileWorkload w;
    w.bytes = occasion_lines(records, 3, FieldLengths::Realistic);
    for (long i = 0; i < 1000; ++i) {
        OccasionRecord r = numbered("CARD", i);
        if (i % 10 == 0) {
            const std::string line = occasion_line(static_cast<std::size_t>(i) * 997 % records,
                                                   records, 3, FieldLengths::Realistic);
            const std::size_t name_end = line.find('"', 1);
            const std::size_t date_end = line.find('"', name_end + 3);
            r = {BasicString(line.substr(1, name_end - 1)),
                 BasicString(line.substr(name_end + 3, date_end - name_end - 3)),
                 BasicString(line.substr(date_end + 3, line.size() - date_end - 6))};
        }
        const bool guessed = i % 4 == 1;
        w.found.push_back({"cards.vcf:" + std::to_string(i), {r, 1, "who", "", guessed}});
    }
    made.emplace_back(records, std::move(w));
    return made.back().second;
}

void tally_of_file(benchmark::State& state) {
    const FileWorkload& w = file_workload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        MemoryFile file(w.bytes);
        RecordReader reader(file, w.bytes.size(), file_block_size);
        ReadRecords present(reader);
        ImportTally counting(w.found);
        counting.look_over(present);
        benchmark::DoNotOptimize(counting.result());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void floor_of_counting_the_lines(benchmark::State& state) {
    const FileWorkload& w = file_workload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const char *p = w.bytes.data(), *end = p + w.bytes.size();
             (p = static_cast<const char*>(
                  std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(tally_of)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_of_hashing_the_lines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(tally_of_file)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_of_counting_the_lines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamborix::bench

BENCHMARK_MAIN();
