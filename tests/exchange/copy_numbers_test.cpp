// Copy numbers of keys as they come, against a plain count of each key seen,
// with a filter sized for the keys and with one far too small for them,
// which takes nearly every key for a repeat.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exchange/copy_numbers.h"

namespace tamborix {
namespace {

constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

struct KeyStream {
    const char* what;
    std::vector<std::uint64_t> keys;
};

std::vector<std::uint64_t> random_keys(std::size_t count, std::uint64_t distinct,
                                       std::uint32_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> keys;
    // Spread over the whole range, so that the sorted keys' order matters.
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back((random() % distinct) * 0x9e3779b97f4a7c15ULL);
    return keys;
}

std::vector<std::uint64_t> run(std::uint64_t first, std::uint64_t step, std::size_t count) {
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(first + step * i);
    return keys;
}

TEST(CopyNumbers, CountEachKeysComingsAsAPlainCountDoes) {
    std::vector<KeyStream> streams = {
        {"the edges of the range", {0, largest, 0, 1, largest, largest - 1, 1, 0}},
        {"all different, then all again", run(1, 7, 5000)},
        {"descending", run(largest, -std::uint64_t{3}, 5000)},
        {"many repeats", random_keys(200000, 3000, 1)},
        {"few repeats", random_keys(300000, 1ULL << 40, 2)},
    };
    auto twice = run(1, 7, 5000);
    streams[1].keys.insert(streams[1].keys.end(), twice.begin(), twice.end());
    for (const KeyStream& stream : streams) {
        for (const std::size_t most_keys : {stream.keys.size(), std::size_t{1}}) {
            CopyNumbers numbers(most_keys);
            for (const std::uint64_t key : stream.keys) numbers.note(key);
            std::map<std::uint64_t, int> seen;
            std::size_t wrong = 0;
            for (const std::uint64_t key : stream.keys)
                if (numbers.next(key) != ++seen[key]) ++wrong;
            EXPECT_EQ(wrong, 0u) << stream.what << ", filter for " << most_keys << " keys";
        }
    }
}

}  // namespace
}  // namespace tamborix
