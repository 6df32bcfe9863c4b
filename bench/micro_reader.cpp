// Throughput of reading the occasion file: the field reader alone on bytes
// in memory, and the whole numbered-file path on a real file, as the
// listing reads it. Counters: bytes_per_second and records per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "occasion_lines.h"
#include "store/file_table.h"
#include "store/record_reader.h"

namespace tamborix::bench {
namespace {

constexpr std::size_t records = 100000;
constexpr int month = 7;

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
    const std::string bytes = occasion_lines(records, month);
    const auto block = static_cast<std::size_t>(state.range(0));
    std::size_t fields = 0;
    for (auto _ : state) {
        MemorySource source(bytes);
        RecordReader reader(source, bytes.size(), block);
        while (!reader.at_end_of_data()) {
            auto field = reader.read_field();
            benchmark::DoNotOptimize(field);
            ++fields;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(fields) / 3, benchmark::Counter::kIsRate);
}
BENCHMARK(reader_in_memory)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);

// The listing's loop: open for input, read every record, compare its month.
class FileTableListing : public benchmark::Fixture {
  public:
    void SetUp(const benchmark::State&) override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamborix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_directory = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_directory);
        if (!write_occasion_file("TAMBORIX", records, month)) std::abort();
        m_size = std::filesystem::file_size("TAMBORIX");
    }
    void TearDown(const benchmark::State&) override {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_directory);
    }

  protected:
    std::filesystem::path m_directory;
    std::filesystem::path m_previous;
    std::uintmax_t m_size = 0;
};

BENCHMARK_DEFINE_F(FileTableListing, read_records)(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    const BasicString wanted = "03";
    std::size_t read = 0;
    for (auto _ : state) {
        FileTable files(block);
        files.open_file(1, "TAMBORIX", FileMode::Input);
        while (!files.at_end_of_file(1)) {
            const OccasionRecord record = files.read_record(1);
            benchmark::DoNotOptimize(compare_strings(left_part(record.date, 2), wanted));
            ++read;
        }
        files.close_all_files();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m_size));
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK_REGISTER_F(FileTableListing, read_records)
    ->Arg(FileTable::standard_block_size)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamborix::bench

BENCHMARK_MAIN();
