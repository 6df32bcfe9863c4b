// Code page 437 and Unicode, both ways: the glyph every screen byte is shown
// as, and the byte a typed character stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tamborix {

// UTF-8 of the glyph for a byte. Codes 1-31 and 127 are their graphic glyphs;
// 0 and 255 show as a blank. Never a control character.
std::string_view glyph_of(std::uint8_t code);

// The byte for a typed Unicode character, if code page 437 has one.
std::optional<std::uint8_t> code_of(char32_t codepoint);

}  // namespace tamborix
