#include "runtime/utf8_decoder.h"

namespace tamborix {

Utf8Unit decode_utf8_unit(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {Utf8Unit::Kind::Character, 1, lead};
    std::size_t more = 0;
    // The second byte's range is narrower after some leads: that is what
    // rules out over-long forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        character = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no over-long forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        character = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no over-long forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return {Utf8Unit::Kind::Malformed, 1};  // a stray continuation or an impossible lead
    }
    for (std::size_t k = 1; k <= more; ++k) {
        if (k >= bytes.size()) return {Utf8Unit::Kind::Incomplete, k};
        const auto c = static_cast<unsigned char>(bytes[k]);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
            return {Utf8Unit::Kind::Malformed, k};
        }
        character = (character << 6) | (c & 0x3F);
    }
    return {Utf8Unit::Kind::Character, more + 1, character};
}

std::optional<char32_t> take_utf8_character(std::string_view& text) {
    const Utf8Unit unit = decode_utf8_unit(text);
    if (unit.kind != Utf8Unit::Kind::Character) {
        text.remove_prefix(1);
        return std::nullopt;
    }
    text.remove_prefix(unit.size);
    return unit.character;
}

}  // namespace tamborix
