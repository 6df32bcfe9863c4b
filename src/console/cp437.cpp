#include "console/cp437.h"

#include <array>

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
constexpr std::array<char32_t, 32> control_glyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

struct Glyph {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
};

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

constexpr char32_t shown_as(unsigned code) {
    if (code < 32) return control_glyphs[code];
    if (code == 127) return U'⌂';
    if (code == 255) return U' ';  // its no-break space would look odd on a terminal
    if (code >= 128) return upper_half[code - 128];
    return code;
}

constexpr std::array<Glyph, 256> make_glyphs() {
    std::array<Glyph, 256> glyphs{};
    for (unsigned code = 0; code < 256; ++code) glyphs[code] = encode(shown_as(code));
    return glyphs;
}

constexpr std::array<Glyph, 256> glyphs = make_glyphs();

}  // namespace

std::string_view glyph_of(std::uint8_t code) {
    const Glyph& g = glyphs[code];
    return {g.bytes.data(), g.size};
}

// The graphic glyphs of the control codes are not read back: a typed arrow or
// note must not act as Escape or Enter.
std::optional<std::uint8_t> code_of(char32_t codepoint) {
    if (codepoint < 0x80) return static_cast<std::uint8_t>(codepoint);
    for (std::size_t i = 0; i < upper_half.size(); ++i) {
        if (upper_half[i] == codepoint) return static_cast<std::uint8_t>(128 + i);
    }
    return std::nullopt;
}

}  // namespace tamborix
