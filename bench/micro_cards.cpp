// The contact-card reader on hostile and on plain files of two sizes, beside
// a memchr count of the same file's line ends. A reader linear in its input
// takes about eight times as long for the file eight times as large; the
// summary after the table gives that growth for each shape, and each time
// as a ratio to the line count's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "exchange/format_error.h"
#include "exchange/vcard_occasions.h"
#include "exchange/vcard_reader.h"

namespace tamborix::bench {
namespace {

constexpr long small_size = 1 << 20;
constexpr long large_size = 8 << 20;

// A file of about `size` bytes: a card whose one property is `head`, then
// `fold` repeated, then `tail`.
std::string card_file(const std::string& head, const std::string& fold, const std::string& tail,
                      long size) {
    std::string file = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nBDAY:19850412\r\n" + head;
    while (file.size() < static_cast<std::size_t>(size)) file += fold;
    return file + tail + "END:VCARD\r\n";
}

std::string many_cards(long size) {
    std::string file;
    for (int i = 0; file.size() < static_cast<std::size_t>(size); ++i)
        file +=
            "BEGIN:VCARD\r\nVERSION:2.1\r\n"
            "N;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
            "FN;CHARSET=ISO-8859-15:J\xfcrgen " +
            std::to_string(i) + "\r\nBDAY:19850412\r\nEND:VCARD\r\n";
    return file;
}

std::string file_of(long shape, long size) {
    switch (shape) {
        case 0:  // fold lines ending in '=' before any colon
            return card_file("NOTE;X=\r\n", " =\r\n", " :v\r\n", size);
        case 1:  // a photo folded over many lines
            return card_file("PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n",
                             " " + std::string(74, 'A') + "\r\n", "\r\n", size);
        case 2:  // a quoted-printable value of many soft breaks
            return card_file("NOTE;ENCODING=QUOTED-PRINTABLE:", "=41=42=\r\n", "=43\r\n", size);
        default:
            return many_cards(size);
    }
}

const char* const shape_names[] = {"equals_folds_before_colon", "folded_photo", "soft_breaks",
                                   "many_cards"};

void label(benchmark::State& state) {
    state.SetLabel(std::string(shape_names[state.range(0)]) + " " +
                   std::to_string(state.range(1) >> 20) + " MiB");
}

void read_cards(benchmark::State& state) {
    const std::string file = file_of(state.range(0), state.range(1));
    for (auto _ : state) {
        const ImportBatch batch = occasions_of_cards(read_vcards(file));
        benchmark::DoNotOptimize(batch.occasions.data());
    }
    label(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// The floor: every line end of the same bytes found.
void count_lines(benchmark::State& state) {
    const std::string file = file_of(state.range(0), state.range(1));
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const char *p = file.data(), *end = p + file.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    label(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void shapes_and_sizes(benchmark::internal::Benchmark* b) {
    for (long shape = 0; shape < 4; ++shape)
        for (const long size : {small_size, large_size}) b->Args({shape, size});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(read_cards)->Apply(shapes_and_sizes);
BENCHMARK(count_lines)->Apply(shapes_and_sizes);

// Keeps each run's time by its label and name, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_times[run.report_label][run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void summarize(std::ostream& out) const {
        out << "\nshape: growth from 1 to 8 MiB (8 is linear); reader / line count at 8 MiB\n";
        for (const char* shape : shape_names) {
            const auto small = m_times.find(std::string(shape) + " 1 MiB");
            const auto large = m_times.find(std::string(shape) + " 8 MiB");
            if (small == m_times.end() || large == m_times.end()) continue;
            out << shape << ": " << large->second.at("read_cards") / small->second.at("read_cards")
                << "x; " << large->second.at("read_cards") / large->second.at("count_lines")
                << "x\n";
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

}  // namespace
}  // namespace tamborix::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tamborix::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summarize(std::cout);
    benchmark::Shutdown();
}
