// The contact-card reader on hostile and on plain files of two sizes, beside
// a memchr count of the same file's line ends. A reader linear in its input
// takes about eight times as long for the file eight times as large; the
// summary after the table gives that growth for each shape, and each time
// as a ratio to the line count's. The counter peak_heap_per_byte is the
// most heap the reading held at once, over the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "exchange/format_error.h"
#include "exchange/vcard_occasions.h"
#include "exchange/vcard_reader.h"

namespace {
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
}  // namespace

// The replacements below pair malloc with free; GCC sees only the new
// expression and the free once it inlines the delete, and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t now = live_bytes += malloc_usable_size(p);
    std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p) live_bytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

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
        case 3:
            return many_cards(size);
        case 4:  // one card of the same birthday over and over
            return card_file("", "BDAY:19850412\r\n", "", size);
        case 5:  // one card of unreadable dates
            return card_file("", "BDAY:1985\r\n", "", size);
        default:  // one card of short properties nobody reads
            return card_file("", "X:a\r\n", "", size);
    }
}

const char* const shape_names[] = {
    "equals_folds_before_colon", "folded_photo",   "soft_breaks",      "many_cards",
    "one_birthday_repeated",     "bad_dates_only", "unread_properties"};
constexpr long shapes = std::size(shape_names);

void label(benchmark::State& state) {
    state.SetLabel(std::string(shape_names[state.range(0)]) + " " +
                   std::to_string(state.range(1) >> 20) + " MiB");
}

void read_cards(benchmark::State& state) {
    const std::string file = file_of(state.range(0), state.range(1));
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = live_bytes.load();
        peak_bytes = before;
        const ImportBatch batch = occasions_of_card_text(file);
        benchmark::DoNotOptimize(batch.occasions.data());
        peak = std::max(peak, peak_bytes.load() - before);
    }
    label(state);
    state.counters["peak_heap_per_byte"] =
        static_cast<double>(peak) / static_cast<double>(file.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

// The floor: every line end of the same bytes found.
void count_lines(benchmark::State& state) {
    const std::string file = file_of(state.range(0), state.range(1));
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const char *p = file.data(), *end = p + file.size();
             (p = static_cast<const char*>(
                  std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    label(state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void shapes_and_sizes(benchmark::internal::Benchmark* b) {
    for (long shape = 0; shape < shapes; ++shape)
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
            const double small = time_of(std::string(shape) + " 1 MiB", "read_cards");
            const double large = time_of(std::string(shape) + " 8 MiB", "read_cards");
            const double floor = time_of(std::string(shape) + " 8 MiB", "count_lines");
            if (small == 0 || large == 0 || floor == 0) continue;
            out << shape << ": " << large / small << "x; " << large / floor << "x\n";
        }
    }

  private:
    double time_of(const std::string& label, const std::string& function) const {
        const auto runs = m_times.find(label);
        if (runs == m_times.end()) return 0;
        const auto time = runs->second.find(function);
        return time == runs->second.end() ? 0 : time->second;
    }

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
