// Stored bytes as text a terminal or a pipe can take: each byte as its code
// page 437 character in the locale's encoding. A character the encoding
// lacks shows as '?', and no byte ever comes out as a control character.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tamborix {

class LocaleText {
  public:
    // For an encoding as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1",
    // "ANSI_X3.4-1968"); one iconv does not know is taken as ASCII.
    explicit LocaleText(const std::string& codeset);
    // The encoding of the locale the environment names (LC_ALL, LC_CTYPE, LANG).
    static LocaleText of_environment();

    std::string show(std::string_view stored) const;
    // The same, appended to `text`.
    void append_shown(std::string_view stored, std::string& text) const;
    bool is_utf8() const { return m_utf8; }

  private:
    void find_bytes_shown_as_themselves();

    std::array<std::string, 256> m_forms;
    std::array<bool, 256> m_as_itself{};  // the form is the byte itself
    bool m_utf8 = false;
};

// Bytes from outside the program in a message, an argument or a name the
// environment gives, shown as stored bytes are in the environment's locale:
// never a raw control byte on the user's terminal.
std::string shown_in_message(std::string_view bytes);

}  // namespace tamborix
