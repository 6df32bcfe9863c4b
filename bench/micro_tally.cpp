// The import's tally at two sizes, beside its floor run in the same binary:
// the record lines of the file and of the import put in one hash set. Equal
// ratios of tally to floor at 10,000 and at 100,000 records (of each) show
// the tally growing with the file and the import, not their product.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "app/import_tally.h"
#include "store/record_line.h"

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

BENCHMARK(tally_of)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(floor_of_hashing_the_lines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamborix::bench

BENCHMARK_MAIN();
