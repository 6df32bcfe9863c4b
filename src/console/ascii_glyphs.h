// Code page 437 on a terminal whose character set is not UTF-8: only plain
// ASCII is written, so no byte from 128 up (and none taken for an 8-bit
// control) reaches it. Line and block glyphs come from the terminal's
// alternate character set where it has one; every other glyph has an ASCII
// stand-in of one cell. The table is in docs/ascii-glyphs.md.
#pragma once

#include <cstdint>
#include <optional>

namespace tamborix {

// The ASCII stand-in for a byte: itself for 32-126, a look-alike otherwise.
char ascii_glyph_of(std::uint8_t code);

// The VT100 line-drawing character (terminfo acsc names) for a line or block
// glyph, such as 'q' for a horizontal line; nullopt for the others.
std::optional<char> line_drawing_of(std::uint8_t code);

}  // namespace tamborix
