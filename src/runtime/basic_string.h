// The program's string value: 0 to 32750 bytes, one character per byte, no
// encoding. Positions given to the part operations count from 1.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

namespace tamborix {

inline constexpr std::size_t max_string_length = 32750;

class BasicString {
  public:
    BasicString() = default;
    // Text constants of the program are plain ASCII literals.
    BasicString(const char* text) : BasicString(std::string_view(text)) {}
    explicit BasicString(std::string_view bytes,
                         std::source_location where = std::source_location::current());
    explicit BasicString(std::string&& bytes,
                         std::source_location where = std::source_location::current());

    std::string_view bytes() const { return m_bytes; }
    const std::string& str() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    // Byte at a 0-based index, as an unsigned code.
    unsigned char code_at(std::size_t index) const {
        return static_cast<unsigned char>(m_bytes[index]);
    }

    void append(std::string_view bytes,
                std::source_location where = std::source_location::current());
    // Empty again, keeping the storage for what comes next.
    void clear() { m_bytes.clear(); }

    friend bool operator==(const BasicString&, const BasicString&) = default;

  private:
    std::string m_bytes;
};

enum class StringCompareResult { Less, Equal, Greater };

StringCompareResult compare_strings(const BasicString& left, const BasicString& right);

BasicString left_part(const BasicString& text, long count,
                      std::source_location where = std::source_location::current());
BasicString right_part(const BasicString& text, long count,
                       std::source_location where = std::source_location::current());
BasicString middle_part(const BasicString& text, long start, long length,
                        std::source_location where = std::source_location::current());
long string_length(const BasicString& text);
BasicString char_string(long code, std::source_location where = std::source_location::current());

// count copies of the byte code.
BasicString repeat_char(long count, long code,
                        std::source_location where = std::source_location::current());

// A printed number: sign place, digits, one trailing blank.
std::string format_number(float value);

}  // namespace tamborix
