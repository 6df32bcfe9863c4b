// Text as a file in UTF-16LE with its byte order mark, as the compiler
// encodes a u"" literal: an encoding made apart from the reader's.
#pragma once

#include <string>
#include <string_view>

namespace tamborix::test_support {

inline std::string utf16le_file(std::u16string_view text) {
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace tamborix::test_support
