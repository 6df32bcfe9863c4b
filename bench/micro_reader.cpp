// Throughput of reading the occasion file, with short and with realistic
// field lengths: the field reader alone on bytes in memory, the numbered-file
// path on a real file reading every record, the listing's path that passes
// over other months, and the floors on the same file (the cached read in
// 64 KiB blocks, the memchr line scan). Each is labelled with the block size
// it reads in: 128 bytes is the standard block, 64 KiB what the program
// uses. Counters: bytes_per_second, records per second and, for the
// listing, heap allocations per record.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "floors.h"
#include "occasion_lines.h"
#include "store/file_table.h"
#include "store/record_reader.h"

namespace {
std::atomic<std::size_t> allocations{0};
}

// The replacements below pair malloc with free; GCC sees only the new
// expression and the free once it inlines the delete, and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tamborix::bench {
namespace {

constexpr std::size_t records = 100000;
constexpr int month = 7;

FieldLengths lengths_of(const benchmark::State& state) {
    return state.range(1) == 0 ? FieldLengths::Short : FieldLengths::Realistic;
}

void label(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    state.SetLabel((block == FileTable::large_block_size ? std::string("program's 64 KiB block")
                                                         : std::to_string(block) + "-byte block") +
                   ", " + label_of(lengths_of(state)));
}

void block_sizes(benchmark::internal::Benchmark* b) {
    for (const long lengths : {0, 1})
        for (const long block : {static_cast<long>(FileTable::standard_block_size),
                                 static_cast<long>(FileTable::large_block_size)})
            b->Args({block, lengths});
    b->Unit(benchmark::kMillisecond);
}

void program_block_only(benchmark::internal::Benchmark* b) {
    for (const long lengths : {0, 1}) b->Args({FileTable::large_block_size, lengths});
    b->Unit(benchmark::kMillisecond);
}

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        if (offset >= m_bytes.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return n;
    }

  private:
    const std::string& m_bytes;
};

void reader_in_memory(benchmark::State& state) {
    const std::string bytes = occasion_lines(records, month, lengths_of(state));
    const auto block = static_cast<std::size_t>(state.range(0));
    std::size_t read = 0;
    BasicString field;
    for (auto _ : state) {
        MemorySource source(bytes);
        RecordReader reader(source, bytes.size(), block);
        while (!reader.at_end_of_data()) {
            for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(reader.read_field_into(field));
            ++read;
        }
    }
    label(state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(reader_in_memory)->Apply(block_sizes);

// A private directory holding the occasion file of the benchmark's lengths.
class OccasionFile : public benchmark::Fixture {
  public:
    void SetUp(const benchmark::State& state) override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamborix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_directory = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_directory);
        if (!write_occasion_file("TAMBORIX", records, month, lengths_of(state))) std::abort();
        m_size = std::filesystem::file_size("TAMBORIX");
    }
    void TearDown(const benchmark::State&) override {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_directory);
    }

  protected:
    void report(benchmark::State& state, std::size_t read) {
        label(state);
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m_size));
        state.counters["records"] =
            benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
    }

    std::filesystem::path m_directory;
    std::filesystem::path m_previous;
    std::uintmax_t m_size = 0;
};

// Every record read and its month compared.
BENCHMARK_DEFINE_F(OccasionFile, read_every_record)(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    const BasicString wanted = "03";
    std::size_t read = 0;
    OccasionRecord record;
    for (auto _ : state) {
        FileTable files(block);
        files.open_file(1, "TAMBORIX", FileMode::Input);
        while (!files.at_end_of_file(1)) {
            files.read_record_into(1, record);
            benchmark::DoNotOptimize(compare_strings(left_part(record.date, 2), wanted));
            ++read;
        }
        files.close_all_files();
    }
    report(state, read);
}
BENCHMARK_REGISTER_F(OccasionFile, read_every_record)->Apply(block_sizes);

// The listing's loop on a month with no records: other months passed over.
BENCHMARK_DEFINE_F(OccasionFile, list_empty_month)(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    const BasicString wanted = "03";
    OccasionRecord record;
    std::size_t listed = 0, loops = 0, allocated = 0;
    for (auto _ : state) {
        FileTable files(block);
        files.open_file(1, "TAMBORIX", FileMode::Input);
        const std::size_t before = allocations.load(std::memory_order_relaxed);
        for (;;) {
            files.pass_records_outside_month(1, wanted);
            if (files.at_end_of_file(1)) break;
            files.read_record_into(1, record);
            ++listed;
        }
        allocated += allocations.load(std::memory_order_relaxed) - before;
        files.close_all_files();
        ++loops;
    }
    benchmark::DoNotOptimize(listed);
    report(state, loops * records);
    state.counters["allocations_per_record"] =
        static_cast<double>(allocated) / static_cast<double>(loops * records);
}
BENCHMARK_REGISTER_F(OccasionFile, list_empty_month)->Apply(block_sizes);

// The deletion's copy of a file that keeps every record: read, compare the
// name, copy, replace.
BENCHMARK_DEFINE_F(OccasionFile, copy_for_deletion)(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    const BasicString wanted = "QQX";
    OccasionRecord record;
    for (auto _ : state) {
        FileTable files(block);
        files.open_replacement(3, "TEMP$$$", "TAMBORIX");
        files.open_file(2, "TAMBORIX", FileMode::Input);
        // The deletion dialogue's loop.
        for (;;) {
            files.copy_records_not_named(2, 3, wanted, 3);
            if (files.at_end_of_file(2)) break;
            files.read_record_into(2, record);
            if (compare_strings(left_part(record.name, 3), wanted) != StringCompareResult::Equal)
                files.copy_record(2, 3, record);
        }
        files.close_file(2);
        files.close_file(3);
        files.replace_file("TEMP$$$", "TAMBORIX");
        files.close_all_files();
    }
    report(state, static_cast<std::size_t>(state.iterations()) * records);
}
BENCHMARK_REGISTER_F(OccasionFile, copy_for_deletion)->Apply(program_block_only);

BENCHMARK_DEFINE_F(OccasionFile, floor_cached_read)(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cached_read_seconds("TAMBORIX"));
    report(state, static_cast<std::size_t>(state.iterations()) * records);
}
BENCHMARK_REGISTER_F(OccasionFile, floor_cached_read)->Apply(program_block_only);

BENCHMARK_DEFINE_F(OccasionFile, floor_memchr_line_scan)(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(line_scan_seconds("TAMBORIX"));
    report(state, static_cast<std::size_t>(state.iterations()) * records);
}
BENCHMARK_REGISTER_F(OccasionFile, floor_memchr_line_scan)->Apply(program_block_only);

}  // namespace
}  // namespace tamborix::bench

BENCHMARK_MAIN();
