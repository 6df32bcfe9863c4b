#include "exchange/cp437_text.h"

#include <optional>

#include "runtime/cp437.h"
#include "runtime/utf8_decoder.h"

namespace tamborix {
namespace {

constexpr char unknown = '?';

// The byte the file holds for a character: its code, or the control code
// the screen draws as it (a stored 1 shows as U+263A, and reads back so).
std::optional<unsigned char> stored_code(char32_t c) {
    if (const auto code = code_of(c)) return *code;
    return control_code_drawn_as(c);
}

// A letter followed by a combining mark, as the one character it makes.
std::optional<char32_t> composed(char32_t letter, char32_t mark) {
    struct Composition {
        char32_t mark;
        std::string_view letters;
        std::u32string_view results;
    };
    static constexpr Composition table[] = {
        {U'\u0300', "aeiouAEIOU", U"àèìòùÀÈÌÒÙ"},
        {U'\u0301', "aeiouyAEIOUY", U"áéíóúýÁÉÍÓÚÝ"},
        {U'\u0302', "aeiouAEIOU", U"âêîôûÂÊÎÔÛ"},
        {U'\u0303', "anoANO", U"ãñõÃÑÕ"},
        {U'\u0308', "aeiouyAEIOU", U"äëïöüÿÄËÏÖÜ"},
        {U'\u030A', "aA", U"åÅ"},
        {U'\u0327', "cC", U"çÇ"},
    };
    for (const Composition& c : table) {
        if (c.mark != mark) continue;
        const std::size_t at = c.letters.find(static_cast<char>(letter));
        if (letter < 0x80 && at != std::string_view::npos) return c.results[at];
    }
    return std::nullopt;
}

bool is_combining_mark(char32_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

// The text as code page 437 bytes; counts in `missing` the characters the
// code page lacks, which became '?'.
std::string converted(std::string_view utf8, std::size_t& missing) {
    std::string out;
    out.reserve(utf8.size());
    constexpr char32_t nothing = 0xFFFFFFFF;
    char32_t held = nothing;  // a letter that a combining mark may still change
    const auto put_held = [&] {
        const char32_t c = held;
        held = nothing;
        if (c == nothing || c == 0xFEFF) return;  // a byte-order mark shows nothing
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            out.push_back(' ');
            return;
        }
        const auto code = c < 0x20 || c == 0x7F ? std::nullopt : stored_code(c);
        if (!code || *code == 26) {
            out.push_back(unknown);
            ++missing;
        } else {
            out.push_back(static_cast<char>(*code));
        }
    };
    while (!utf8.empty()) {
        const std::optional<char32_t> c = take_utf8_character(utf8);
        if (c && is_combining_mark(*c) && held != nothing) {
            if (const auto with_mark = composed(held, *c)) {
                held = *with_mark;
                continue;
            }
        }
        put_held();
        if (c) {
            held = *c;
        } else {
            out.push_back(unknown);
            ++missing;
        }
    }
    put_held();
    return out;
}

}  // namespace

std::string cp437_from_utf8(std::string_view utf8) {
    std::size_t missing = 0;
    return converted(utf8, missing);
}

std::optional<std::string> whole_cp437_from_utf8(std::string_view utf8) {
    std::size_t missing = 0;
    std::string cp437 = converted(utf8, missing);
    if (missing > 0) return std::nullopt;
    return cp437;
}

std::string terminal_safe_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::string_view rest = utf8;
        const std::optional<char32_t> c = take_utf8_character(utf8);
        const bool acts = !c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == 0x200E ||
                          *c == 0x200F || (*c >= 0x202A && *c <= 0x202E) ||
                          (*c >= 0x2066 && *c <= 0x2069);
        if (acts)
            out.push_back(unknown);
        else
            out.append(rest.substr(0, rest.size() - utf8.size()));
    }
    return out;
}

std::string utf8_from_cp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto code = static_cast<std::uint8_t>(b);
        out += code == 255 ? std::string_view("\u00A0") : glyph_of(code);
    }
    return out;
}

}  // namespace tamborix
