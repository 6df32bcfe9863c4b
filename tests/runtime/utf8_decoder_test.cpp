// UTF-8 decoding against the encodings of every Unicode scalar value,
// written out by the formula: the bytes at the front of every short
// sequence of the bytes that matter are a character exactly when they are
// one of those encodings, wait for more exactly when they begin one, and
// are malformed otherwise, as far as they begin one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/utf8_decoder.h"

namespace tamborix {
namespace {

std::string encoding_of(char32_t c) {
    const auto byte = [](unsigned value) { return static_cast<char>(value); };
    if (c < 0x80) return {byte(c)};
    if (c < 0x800) return {byte(0xC0 + (c >> 6)), byte(0x80 + c % 64)};
    if (c < 0x10000)
        return {byte(0xE0 + (c >> 12)), byte(0x80 + (c >> 6) % 64), byte(0x80 + c % 64)};
    return {byte(0xF0 + (c >> 18)), byte(0x80 + (c >> 12) % 64), byte(0x80 + (c >> 6) % 64),
            byte(0x80 + c % 64)};
}

// Up to four bytes and their count as one number, for sorted lookups.
std::uint64_t key_of(std::string_view bytes) {
    std::uint64_t key = bytes.size();
    for (const char b : bytes) key = key << 8 | static_cast<unsigned char>(b);
    return key << 8 * (4 - bytes.size());
}

struct Encodings {
    std::vector<std::pair<std::uint64_t, char32_t>> whole;  // sorted by key
    std::vector<std::uint64_t> beginnings;                  // proper prefixes, sorted

    Encodings() {
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const std::string bytes = encoding_of(c);
            whole.emplace_back(key_of(bytes), c);
            for (std::size_t n = 1; n < bytes.size(); ++n)
                beginnings.push_back(key_of(bytes.substr(0, n)));
        }
        std::sort(whole.begin(), whole.end());
        std::sort(beginnings.begin(), beginnings.end());
        beginnings.erase(std::unique(beginnings.begin(), beginnings.end()), beginnings.end());
    }
    std::optional<char32_t> character(std::string_view bytes) const {
        const auto at =
            std::lower_bound(whole.begin(), whole.end(), std::pair(key_of(bytes), U'\0'));
        if (at == whole.end() || at->first != key_of(bytes)) return std::nullopt;
        return at->second;
    }
    bool begins_one(std::string_view bytes) const {
        return std::binary_search(beginnings.begin(), beginnings.end(), key_of(bytes));
    }
};

Utf8Unit expected_unit(const Encodings& encodings, std::string_view bytes) {
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        if (const auto c = encodings.character(bytes.substr(0, n))) {
            return {Utf8Unit::Kind::Character, n, *c};
        }
    }
    std::size_t begun = 0;
    while (begun < bytes.size() && encodings.begins_one(bytes.substr(0, begun + 1))) ++begun;
    if (begun == bytes.size()) return {Utf8Unit::Kind::Incomplete, begun};
    return {Utf8Unit::Kind::Malformed, std::max<std::size_t>(begun, 1)};
}

std::string described(std::string_view bytes) {
    std::string text;
    for (const char b : bytes) {
        static constexpr char digits[] = "0123456789ABCDEF";
        const auto v = static_cast<unsigned char>(b);
        text += {digits[v / 16], digits[v % 16], ' '};
    }
    return text;
}

TEST(Utf8Decoder, EveryShortSequenceOfTheBytesThatMatter) {
    const Encodings encodings;
    // Each edge of a lead byte's class and of the second byte's ranges.
    const std::string edges(
        "\x00\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED\xEE\xEF\xF0\xF1\xF3"
        "\xF4\xF5\xFF",
        25);
    std::vector<std::string> sequences = {""};
    for (std::size_t length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& s : sequences) {
            for (const char b : edges) longer.push_back(s + b);
        }
        for (const std::string& bytes : longer) {
            const Utf8Unit want = expected_unit(encodings, bytes);
            const Utf8Unit got = decode_utf8_unit(bytes);
            ASSERT_EQ(got.kind, want.kind) << described(bytes);
            ASSERT_EQ(got.size, want.size) << described(bytes);
            if (want.kind == Utf8Unit::Kind::Character) {
                ASSERT_EQ(got.character, want.character) << described(bytes);
            }
        }
        sequences = std::move(longer);
    }
}

TEST(Utf8Decoder, EveryScalarValueDecodesFromItsEncoding) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string bytes = encoding_of(c);
        const Utf8Unit unit = decode_utf8_unit(bytes + "x");
        ASSERT_EQ(unit.kind, Utf8Unit::Kind::Character) << described(bytes);
        ASSERT_EQ(unit.size, bytes.size()) << described(bytes);
        ASSERT_EQ(unit.character, c) << described(bytes);
    }
}

// Whole text: a malformed front gives nothing for each of its bytes, and
// what follows is read afresh.
TEST(Utf8Decoder, WholeTextTakesOneCharacterOrOneByteAtATime) {
    using Taken = std::vector<std::optional<char32_t>>;
    const std::pair<std::string, Taken> cases[] = {
        {"a\xC3\xA9", {U'a', U'é'}},
        {"\xE2\x82\xAC!", {U'€', U'!'}},
        {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
        {"\xE2\x82", {std::nullopt, std::nullopt}},  // cut off at the end
        {"\xE2\x82"
         "A",
         {std::nullopt, std::nullopt, U'A'}},        // cut off before more text
        {"\xE2\xC3\xA9", {std::nullopt, U'é'}},      // a lead ends the one before
        {"\xC0\xAF", {std::nullopt, std::nullopt}},  // over-long '/'
        {"\xE0\x80\x80", {std::nullopt, std::nullopt, std::nullopt}},
        {"\xED\xA0\x80", {std::nullopt, std::nullopt, std::nullopt}},  // a surrogate
        {"\xF4\x90\x80\x80", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"\xFF"
         "b",
         {std::nullopt, U'b'}},
    };
    for (const auto& [text, want] : cases) {
        std::string_view rest = text;
        Taken taken;
        while (!rest.empty()) taken.push_back(take_utf8_character(rest));
        EXPECT_EQ(taken, want) << described(text);
    }
}

}  // namespace
}  // namespace tamborix
