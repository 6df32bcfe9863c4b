/*
 * Builds, joins, compares and cuts byte strings, and turns a float into its printed text. Anything
 * that makes a string from outside bytes passes a length check first, so other code here can rely
 * on a held string never exceeding max_string_length. Bad arguments, excess length and failed
 * storage are reported through raise_error with the location handed in by the caller. The part
 * functions turn 1-based positions into offsets and then go back through the checked constructor.
 */
#include "runtime/basic_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/run_time_error.h"

namespace tamborix {

namespace {

// Storage that cannot be had is error 14; a string over the limit is 15.
std::string checked_copy(std::string_view bytes, std::source_location where) {
    if (bytes.size() > max_string_length) raise_error(error::string_too_long, where);
    try {
        return std::string(bytes);
    } catch (const std::bad_alloc&) {
        raise_error(error::out_of_string_space, where);
    }
}

}  // namespace

BasicString::BasicString(std::string_view bytes, std::source_location where)
    : m_bytes(checked_copy(bytes, where)) {}

// Takes over the caller's storage instead of copying it, so only the length has to be checked, and
// that happens before the move.
BasicString::BasicString(std::string&& bytes, std::source_location where) {
    if (bytes.size() > max_string_length) raise_error(error::string_too_long, where);
    m_bytes = std::move(bytes);
}

void BasicString::append(std::string_view bytes, std::source_location where) {
    // Subtracting from the limit cannot wrap, because the held size never exceeds it. With 32000
    // bytes held, 750 more fit and 751 raise the error.
    if (bytes.size() > max_string_length - m_bytes.size())
        raise_error(error::string_too_long, where);
    try {
        m_bytes.append(bytes);
    } catch (const std::bad_alloc&) {
        raise_error(error::out_of_string_space, where);
    }
}

StringCompareResult compare_strings(const BasicString& left, const BasicString& right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Codes compare unsigned, so byte 200 ranks above 65 even where plain char is signed.
        if (left.code_at(i) != right.code_at(i))
            return left.code_at(i) < right.code_at(i) ? StringCompareResult::Less
                                                      : StringCompareResult::Greater;
    }
    // With the common part equal the shorter string comes first: "AB" is less than "ABC".
    if (left.size() == right.size()) return StringCompareResult::Equal;
    return left.size() < right.size() ? StringCompareResult::Less : StringCompareResult::Greater;
}

BasicString left_part(const BasicString& text, long count, std::source_location where) {
    // Must come before the cast: -1 would become a huge unsigned count and select the whole text.
    if (count < 0) raise_error(error::illegal_argument, where);
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), text.size());
    return BasicString(text.bytes().substr(0, n), where);
}

BasicString right_part(const BasicString& text, long count, std::source_location where) {
    if (count < 0) raise_error(error::illegal_argument, where);
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), text.size());
    // n is at most the size, so the offset cannot wrap. For "HELLO" and 2 it is 3, giving "LO"; a
    // count of 0 starts at the end and gives an empty string.
    return BasicString(text.bytes().substr(text.size() - n), where);
}

BasicString middle_part(const BasicString& text, long start, long length,
                        std::source_location where) {
    if (start < 1 || length < 0) raise_error(error::illegal_argument, where);
    const auto first = static_cast<std::size_t>(start - 1);
    // substr throws when the offset lies beyond the end, so a start past the text returns empty
    // here. A length running past the end is simply cut by substr.
    if (first >= text.size()) return BasicString();
    return BasicString(text.bytes().substr(first, static_cast<std::size_t>(length)), where);
}

long string_length(const BasicString& text) {
    return static_cast<long>(text.size());
}

BasicString char_string(long code, std::source_location where) {
    if (code < 0 || code > 255) raise_error(error::illegal_argument, where);
    const char byte = static_cast<char>(static_cast<unsigned char>(code));
    // The explicit length of 1 keeps code 0 as a one-byte string.
    return BasicString(std::string_view(&byte, 1), where);
}

BasicString repeat_char(long count, long code, std::source_location where) {
    if (count < 0 || code < 0 || code > 255) raise_error(error::illegal_argument, where);
    // Tested before the bytes are built, so an excessive count never asks for storage.
    if (count > static_cast<long>(max_string_length)) raise_error(error::string_too_long, where);
    return BasicString(std::string(static_cast<std::size_t>(count),
                                   static_cast<char>(static_cast<unsigned char>(code))),
                       where);
}

namespace {

// Digits of a value that is not whole: seven significant digits, the
// precision of a single-precision number, with no exponent and no zero
// before the point (".5", "12.25", ".0001").
std::string fraction_digits(double magnitude) {
    char buffer[32];
    // One digit before the point and six after give the seven significant digits, already rounded:
    // 12.25 becomes "1.225000e+01".
    std::snprintf(buffer, sizeof buffer, "%.6e", magnitude);
    // buffer: d.dddddde[+-]xx
    std::string digits{buffer[0]};
    digits.append(buffer + 2, 6);
    // Offset 9 is the exponent's sign, just past the 'e'; atoi reads "+01" as 1.
    const int exponent = std::atoi(buffer + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text;
    if (exponent < 0) {
        // An exponent of -1 needs no zero after the point, and each step lower adds one: 0.05 has
        // exponent -2 and gives ".05".
        text.assign(1, '.').append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // Rounding can remove the fraction altogether: 1999999.75 becomes 2.000000e+06, leaving
        // the digit "2", which is padded with six zeros to "2000000".
        if (digits.size() <= whole) {
            text = digits + std::string(whole - digits.size(), '0');
        } else {
            text = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return text;
}

}  // namespace

std::string format_number(float value) {
    const double number = value;
    // Negative zero gets the blank, not a minus.
    const std::string sign = std::signbit(number) && number != 0.0 ? "-" : " ";
    const double magnitude = std::fabs(number);
    std::string digits;
    // NaN and infinity are sorted out first, since infinity equals its own truncation and would
    // otherwise pass as a whole number.
    if (std::isnan(number)) {
        digits = "NAN";
    } else if (std::isinf(number)) {
        digits = "INF";
    } else if (magnitude == std::trunc(magnitude)) {
        // The largest float has 39 digits before the point, so 64 bytes hold any whole value
        // written without an exponent.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
        digits = buffer;
    } else {
        digits = fraction_digits(magnitude);
    }
    return std::string(sign).append(digits).append(1, ' ');
}

}  // namespace tamborix
