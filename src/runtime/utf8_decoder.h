// UTF-8 decoded one unit at a time: a character, bytes that cannot make
// one, or the start of a character whose other bytes are still to come.
// Bytes that come in pieces (a terminal's input) keep an incomplete unit
// until more arrive; whole text takes characters from its front.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tamborix {

struct Utf8Unit {
    enum class Kind { Character, Malformed, Incomplete };
    Kind kind = Kind::Malformed;
    // The bytes the unit takes: the character's, or the malformed bytes, or
    // every byte given for an incomplete one.
    std::size_t size = 0;
    char32_t character = 0;  // of a Character
};

// The unit at the front of bytes, which are not empty. Only the shortest
// form of a Unicode scalar value is a character: an over-long form, a
// surrogate or a value past U+10FFFF is malformed. A malformed unit is a
// byte that starts no character, or a lead byte with the continuation bytes
// that could still have belonged to one; the byte that ended it starts the
// next unit.
Utf8Unit decode_utf8_unit(std::string_view bytes);

// The character at the front of text, taken off it; nothing when the front
// is malformed or cut off at the end, of which one byte is then taken.
std::optional<char32_t> take_utf8_character(std::string_view& text);

}  // namespace tamborix
