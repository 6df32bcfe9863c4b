#include "exchange/cp437_text.h"

#include <array>
#include <map>
#include <optional>

#include "console/cp437.h"

namespace tamborix {
namespace {

constexpr char unknown = '?';

// Decodes one UTF-8 character at the front of text; nothing for a malformed
// sequence, of which one byte is then dropped.
std::optional<char32_t> next_character(std::string_view& text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length;
    char32_t c;
    if (first < 0x80) {
        length = 1;
        c = first;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
    } else {
        text.remove_prefix(1);
        return std::nullopt;
    }
    if (text.size() < length) {
        text.remove_prefix(1);
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return std::nullopt;
        }
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are malformed.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        text.remove_prefix(1);
        return std::nullopt;
    }
    text.remove_prefix(length);
    return c;
}

char32_t decoded(std::string_view utf8) {
    return next_character(utf8).value_or(U'?');
}

// Every character the screen shows a byte as, back to that byte.
const std::map<char32_t, unsigned char>& codes_by_character() {
    static const std::map<char32_t, unsigned char> codes = [] {
        std::map<char32_t, unsigned char> m;
        for (unsigned code = 1; code < 256; ++code)
            m.emplace(decoded(glyph_of(static_cast<std::uint8_t>(code))),
                      static_cast<unsigned char>(code));
        m[U'\u00A0'] = 255;
        return m;
    }();
    return codes;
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
    const auto& codes = codes_by_character();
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
        const auto it = c < 0x20 || c == 0x7F ? codes.end() : codes.find(c);
        if (it == codes.end() || it->second == 26) {
            out.push_back(unknown);
            ++missing;
        } else {
            out.push_back(static_cast<char>(it->second));
        }
    };
    while (!utf8.empty()) {
        const std::optional<char32_t> c = next_character(utf8);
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
        const std::optional<char32_t> c = next_character(utf8);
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
