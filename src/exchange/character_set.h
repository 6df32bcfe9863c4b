// Text in a named character set turned into UTF-8, through iconv.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

// What a byte sequence the character set does not hold becomes.
enum class InvalidBytes {
    replace,  // U+FFFD, once for each byte that starts no character
    refuse,   // the whole text is refused
};

// Converters opened once per character set name and kept, so that a file
// naming the same set on every line opens it once.
class CharacterSetDecoder {
  public:
    CharacterSetDecoder() = default;
    CharacterSetDecoder(const CharacterSetDecoder&) = delete;
    CharacterSetDecoder& operator=(const CharacterSetDecoder&) = delete;
    ~CharacterSetDecoder();

    bool knows(std::string_view set_name) { return converter_for(set_name) != nullptr; }

    // The text as UTF-8; nullopt when the set is unknown, or when a byte is
    // invalid and `invalid` is refuse.
    std::optional<std::string> utf8_of(std::string_view bytes, std::string_view set_name,
                                       InvalidBytes invalid = InvalidBytes::replace);

  private:
    // nullptr: a name iconv does not know.
    void* converter_for(std::string_view set_name);
    std::map<std::string, void*, std::less<>> m_converters;
};

}  // namespace tamborix
