#include "exchange/file_text.h"

#include <string_view>

#include "exchange/character_set.h"
#include "exchange/format_error.h"

namespace tamborix {
namespace {

struct ByteOrderMark {
    std::string_view bytes;
    const char* encoding;  // as iconv names it, without a mark of its own
};

// UTF-32LE's mark begins with UTF-16LE's, so it is tried first.
constexpr ByteOrderMark marks[] = {
    {{"\xFF\xFE\x00\x00", 4}, "UTF-32LE"},
    {{"\x00\x00\xFE\xFF", 4}, "UTF-32BE"},
    {{"\xFF\xFE", 2}, "UTF-16LE"},
    {{"\xFE\xFF", 2}, "UTF-16BE"},
};

}  // namespace

std::string utf8_of_file_text(std::string bytes) {
    const std::string_view text = bytes;
    for (const ByteOrderMark& mark : marks) {
        if (!text.starts_with(mark.bytes)) continue;
        CharacterSetDecoder decoder;
        std::optional<std::string> utf8 =
            decoder.utf8_of(text.substr(mark.bytes.size()), mark.encoding, InvalidBytes::refuse);
        if (!utf8) throw FormatError(0, std::string("not valid ") + mark.encoding + " text");
        return std::move(*utf8);
    }
    return bytes;
}

}  // namespace tamborix
