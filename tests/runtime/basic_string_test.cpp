/*
 * Checks string values and number formatting against tables of expected results, covering
 * comparison, parts of strings, the length limit, copying, repetition and printed numbers. Bad
 * arguments must raise a numbered run-time error, while asking for more characters than a string
 * has is no error. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/basic_string.h"
#include "runtime/run_time_error.h"
#include "support/run_time_errors.h"

namespace tamborix {
namespace {

// A string_view carries its length, so a zero byte inside a std::string gets through instead of
// ending the text.
BasicString bytes(std::string_view text) {
    return BasicString(text);
}

struct CompareCase {
    std::string left;
    std::string right;
    StringCompareResult expected;
};

// The first differing byte decides, not the numeric value: "9" is above "12" because '9' is 57 and
// '1' is 49. "\xC9" is 201 and must beat 'z' at 122, which a comparison of signed chars would turn
// round. When one string runs out first, it is the lesser, even against a single zero byte.
TEST(CompareStrings, OrdersByUnsignedBytesWithPrefixLesser) {
    using R = StringCompareResult;
    const CompareCase cases[] = {
        {"9", "12", R::Greater},   {"1", "12", R::Less},
        {"", "12", R::Less},       {"12", "12", R::Equal},
        {"12/", "12", R::Greater}, {"12 ", "12", R::Greater},
        {"S", "s", R::Less},       {std::string(1, '\0'), "", R::Greater},
        {"\xC9", "z", R::Greater},  // codes of 128 and more are above ASCII
        {"", "", R::Equal},        {"ab", "abc", R::Less},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_strings(bytes(c.left), bytes(c.right)), c.expected)
            << "'" << c.left << "' against '" << c.right << "'";
    }
}

// The result is worked out while the table is being built, so an unexpected error ends the test
// before a single case is compared.
struct PartCase {
    const char* what;
    BasicString result;
    std::string expected;
};

// Positions count from 1: the middle of "03/17" from 4 for 2 is "17". A count beyond the end is
// cut to what is there, and a start beyond the end gives an empty string.
TEST(StringParts, TakeTheCharactersThatExist) {
    const PartCase cases[] = {
        {"left Jo 3", left_part("Jo", 3), "Jo"},
        {"left empty 2", left_part("", 2), ""},
        {"left Smith 3", left_part("Smith", 3), "Smi"},
        {"left Smith 0", left_part("Smith", 0), ""},
        {"right 5 2", right_part("5", 2), "5"},
        {"right 03/17 2", right_part("03/17", 2), "17"},
        {"middle 03 4 2", middle_part("03", 4, 2), ""},
        {"middle 03/17 4 2", middle_part("03/17", 4, 2), "17"},
        {"middle 03/ 3 1", middle_part("03/", 3, 1), "/"},
        {"middle 03 3 1", middle_part("03", 3, 1), ""},
        {"middle abc 2 0", middle_part("abc", 2, 0), ""},
        {"char 27", char_string(27), "\x1b"},
        {"char 0", char_string(0), std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.str(), c.expected) << c.what;
    EXPECT_EQ(string_length(""), 0);
    EXPECT_EQ(string_length(BasicString(std::string(40, 'x'))), 40);
}

using test_support::error_of;

// A count of 0 is allowed but -1 is not, and a start of 0 is wrong because positions begin at 1.
// For characters, -1 and 256 lie just outside the range of a byte.
TEST(StringParts, BadArgumentsAreError5) {
    EXPECT_EQ(error_of([] { left_part("abc", -1); }), 5);
    EXPECT_EQ(error_of([] { right_part("abc", -1); }), 5);
    EXPECT_EQ(error_of([] { middle_part("abc", 0, 1); }), 5);
    EXPECT_EQ(error_of([] { middle_part("abc", 1, -1); }), 5);
    EXPECT_EQ(error_of([] { char_string(256); }), 5);
    EXPECT_EQ(error_of([] { char_string(-1); }), 5);
}

TEST(BasicStringLimit, HoldsUpTo32750Bytes) {
    const std::string longest(max_string_length, 'a');
    EXPECT_EQ(BasicString(longest).size(), max_string_length);
    EXPECT_EQ(error_of([&] { BasicString(longest + "a"); }), 15);
    BasicString grown(longest);
    EXPECT_EQ(error_of([&] { grown.append("b"); }), 15);
    // The refused append must leave the string at its old length.
    EXPECT_EQ(grown.size(), max_string_length);
}

TEST(BasicStringValue, CopiesAreIndependentAndBytesArePreserved) {
    // Holds each byte value once, in order, so the byte at index 255 has code 255.
    const std::string all = [] {
        std::string s;
        for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
        return s;
    }();
    BasicString a(all);
    BasicString b = a;
    // Changes only the copy: b grows to 257 bytes while a must keep its 256.
    b.append("x");
    EXPECT_EQ(a.str(), all);
    EXPECT_EQ(b.size(), 257u);
    EXPECT_EQ(a.code_at(255), 255);
}

TEST(RepeatChar, BuildsCopiesWithinTheLimits) {
    struct Case {
        long count;
        long code;
        std::optional<int> error;
        std::string expected;
    };
    // The limit itself, 32750, is accepted and one more is too long. A negative count is an
    // illegal argument, also when the code is wrong as well.
    const Case cases[] = {
        {0, 196, {}, ""},
        {3, 196, {}, "\xC4\xC4\xC4"},
        {2, 0, {}, std::string(2, '\0')},
        {1, 255, {}, "\xFF"},
        {32750, 42, {}, std::string(32750, '*')},
        {-1, 196, error::illegal_argument, ""},
        {1, 256, error::illegal_argument, ""},
        {1, -1, error::illegal_argument, ""},
        {32751, 42, error::string_too_long, ""},
        {-1, 300, error::illegal_argument, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.code));
        try {
            const BasicString result = repeat_char(c.count, c.code);
            // Catches an expected error that never came. The reverse, an error where none was
            // expected, fails in the handler because a number never equals an empty optional.
            EXPECT_FALSE(c.error.has_value());
            EXPECT_EQ(result.str(), c.expected);
        } catch (const RunTimeError& error) {
            EXPECT_EQ(std::optional<int>(error.number()), c.error);
        }
    }
}

// A blank or a minus sign comes first, and negative zero gets the blank. The zero before the point
// is dropped, so 0.5 gives " .5 ". A third is rounded to seven digits, yet the whole number
// 16777216 keeps all eight, and neither 1e10 nor 1e-10 turns to an exponent.
TEST(FormatNumber, SignPlaceDigitsAndATrailingBlank) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {1, " 1 "},
        {200, " 200 "},
        {0, " 0 "},
        {-0.0f, " 0 "},
        {-5, "-5 "},
        {1234567, " 1234567 "},
        {16777216, " 16777216 "},
        {1e10f, " 10000000000 "},
        {1.5f, " 1.5 "},
        {0.5f, " .5 "},
        {-0.25f, "-.25 "},
        {0.1f, " .1 "},
        {0.001f, " .001 "},
        {123.456f, " 123.456 "},
        {1.0f / 3.0f, " .3333333 "},
        {2.0f / 3.0f, " .6666667 "},
        {-1234.5f, "-1234.5 "},
        {1e-10f, " .0000000001 "},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace tamborix
