/*
 * Maps single-byte screen codes to Unicode characters and UTF-8 text, and typed characters back to
 * codes. Both directions derive from character_at: one table holds the encoded glyph of each code,
 * the other holds the non-ASCII characters sorted for binary search. Both are computed at compile
 * time, so lookups need no setup and share no changing state.
 */
#include "runtime/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tamborix {
namespace {

// The characters of codes 128-255.
constexpr std::array<char32_t, 128> upper_half = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// What the control codes 1-31 look like when they are stored on the screen.
constexpr std::array<char32_t, 32> control_characters = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t delete_character = U'⌂';

// Codes 32 to 126 are their own characters. Code 0 gives a blank, the first entry of the control
// table.
constexpr char32_t character_at(unsigned code) {
    if (code < 32) return control_characters[code];
    if (code == 127) return delete_character;
    if (code >= 128) return upper_half[code - 128];
    return code;
}

struct Glyph {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
};

// Three bytes are enough because the tables hold no character above U+FFFF. 'é' (U+00E9) becomes
// C3 A9, and '█' (U+2588) becomes E2 96 88.
constexpr Glyph encode(char32_t c) {
    Glyph g;
    auto put = [&g](unsigned value) { g.bytes[g.size++] = static_cast<char>(value); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return g;
}

constexpr std::array<Glyph, 256> make_glyphs() {
    std::array<Glyph, 256> glyphs{};
    for (unsigned code = 0; code < 256; ++code) {
        // Its no-break space would look odd on a terminal.
        glyphs[code] = encode(code == 255 ? U' ' : character_at(code));
    }
    return glyphs;
}

constexpr std::array<Glyph, 256> glyphs = make_glyphs();

// Every code whose character is not ASCII's own, sorted by character for
// the search of a typed one.
using CodeOfCharacter = std::pair<char32_t, std::uint8_t>;
// Codes 1-31, code 127 and codes 128-255. This must match what the loop below lets through, or
// entries would be left empty or written past the end.
constexpr std::size_t drawn_codes = 31 + 1 + 128;

constexpr std::array<CodeOfCharacter, drawn_codes> make_codes_by_character() {
    std::array<CodeOfCharacter, drawn_codes> codes{};
    std::size_t next = 0;
    // Starts at 1 because code 0 is drawn as a blank, which already belongs to code 32.
    for (unsigned code = 1; code < 256; ++code) {
        if (code >= 32 && code < 127) continue;
        codes[next++] = {character_at(code), static_cast<std::uint8_t>(code)};
    }
    // Pairs order by character first, which is the order the binary search in drawn_code relies
    // on.
    std::sort(codes.begin(), codes.end());
    return codes;
}

constexpr std::array<CodeOfCharacter, drawn_codes> codes_by_character = make_codes_by_character();

std::optional<std::uint8_t> drawn_code(char32_t codepoint) {
    // Stored codes are at least 1, so pairing the character with 0 places the search at or before
    // its entry.
    const auto at = std::lower_bound(codes_by_character.begin(), codes_by_character.end(),
                                     CodeOfCharacter{codepoint, 0});
    // lower_bound stops at the first entry not less than the key, which may be a different
    // character, so equality is still checked.
    if (at == codes_by_character.end() || at->first != codepoint) return std::nullopt;
    return at->second;
}

}  // namespace

char32_t character_of(std::uint8_t code) {
    return character_at(code);
}

// The view points into the static table, so it stays valid for as long as the program runs.
std::string_view glyph_of(std::uint8_t code) {
    const Glyph& g = glyphs[code];
    return {g.bytes.data(), g.size};
}

std::optional<std::uint8_t> code_of(char32_t codepoint) {
    // ASCII maps to itself, control characters included.
    if (codepoint < 0x80) return static_cast<std::uint8_t>(codepoint);
    const auto code = drawn_code(codepoint);
    // Characters that only picture a control code are refused here and left to
    // control_code_drawn_as: '☺' gives nothing from this function and 1 from that one.
    if (code && *code >= 128) return code;
    return std::nullopt;
}

std::optional<std::uint8_t> control_code_drawn_as(char32_t codepoint) {
    const auto code = drawn_code(codepoint);
    if (code && (*code < 32 || *code == 127)) return code;
    return std::nullopt;
}

}  // namespace tamborix
