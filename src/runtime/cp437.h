// Code page 437 and Unicode, both ways: the character of each byte, the
// glyph a screen shows it as, and the byte a character stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tamborix {

// The character the code page draws for a byte: codes 1-31 and 127 are
// their graphic characters (1 is U+263A, 127 U+2302), 0 is a blank, 255
// the no-break space.
char32_t character_of(std::uint8_t code);

// UTF-8 of the glyph for a byte: its character, except that 255 too shows
// as a blank. Never a control character.
std::string_view glyph_of(std::uint8_t code);

// The byte for a typed Unicode character, if code page 437 has one: ASCII
// (control codes included) is itself. The graphic characters of the control
// codes have none, so that a typed arrow or note never acts as Escape or
// Enter.
std::optional<std::uint8_t> code_of(char32_t codepoint);

// The control code (1-31 or 127) the code page draws as this character.
std::optional<std::uint8_t> control_code_drawn_as(char32_t codepoint);

}  // namespace tamborix
