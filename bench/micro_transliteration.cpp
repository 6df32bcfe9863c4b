// The import's fields in other scripts: a name, and fields of two sizes far
// past what a field stores, through the transliteration; beside each, the
// plain code page conversion of the same text, which reads all of it. The
// transliterated field's time stays that of its first stored bytes at
// either size, while the plain conversion's grows with the text.
#include <benchmark/benchmark.h>

#include <string>

#include "exchange/cp437_text.h"
#include "exchange/imported_occasion.h"

namespace tamborix::bench {
namespace {

// Text of about `bytes` bytes: Cyrillic words, or Han without blanks.
std::string text_of(const benchmark::State& state) {
    const std::string unit = state.range(1) == 0 ? "\u0418\u0432\u0430\u043d " : "\u738b";
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += unit;
    return text;
}

void label(benchmark::State& state) {
    state.SetLabel(std::string(state.range(1) == 0 ? "Cyrillic words" : "Han, no blanks") + ", " +
                   std::to_string(state.range(0)) + " bytes");
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const long script : {0, 1})
        for (const long bytes : {1L << 5, 1L << 12, 1L << 22}) b->Args({bytes, script});
    b->Unit(benchmark::kMicrosecond);
}

void transliterated_field(benchmark::State& state) {
    const std::string text = text_of(state);
    benchmark::DoNotOptimize(imported_field(text));  // the transliterator made before timing
    for (auto _ : state) benchmark::DoNotOptimize(imported_field(text));
    label(state);
}
BENCHMARK(transliterated_field)->Apply(sizes);

void plain_conversion(benchmark::State& state) {
    const std::string text = text_of(state);
    for (auto _ : state) benchmark::DoNotOptimize(cp437_from_utf8(text));
    label(state);
}
BENCHMARK(plain_conversion)->Apply(sizes);

}  // namespace
}  // namespace tamborix::bench

BENCHMARK_MAIN();
