// Files saved in UTF-16 or UTF-32, told by their byte order mark; the bytes
// of each as Python's codecs write "A:Иван 😀" and a line end.
#include <gtest/gtest.h>

#include <string>

#include "exchange/file_text.h"
#include "exchange/format_error.h"

namespace tamborix {
namespace {

using namespace std::string_literals;

// The emoji U+1F600 lies above U+FFFF, so UTF-16 needs the surrogate pair D83D DE00 where UTF-32
// has one unit, 0001F600. The UTF-32LE mark FF FE 00 00 starts with the whole UTF-16LE mark, so
// that case fails if the shorter mark is taken first. The s suffix keeps the zero bytes; a plain
// literal would end at the first.
TEST(FileText, WideFilesByTheirByteOrderMark) {
    const std::string utf8 = "A:Иван 😀\n";
    const struct {
        const char* encoding;
        std::string file;
    } cases[] = {
        {"UTF-16LE",
         "\xff\xfe\x41\x00\x3a\x00\x18\x04\x32\x04\x30\x04\x3d\x04\x20\x00\x3d"
         "\xd8\x00\xde\x0a\x00"s},
        {"UTF-16BE",
         "\xfe\xff\x00\x41\x00\x3a\x04\x18\x04\x32\x04\x30\x04\x3d\x00\x20\xd8"
         "\x3d\xde\x00\x00\x0a"s},
        {"UTF-32LE",
         "\xff\xfe\x00\x00\x41\x00\x00\x00\x3a\x00\x00\x00\x18\x04\x00\x00\x32"
         "\x04\x00\x00\x30\x04\x00\x00\x3d\x04\x00\x00\x20\x00\x00\x00\x00\xf6"
         "\x01\x00\x0a\x00\x00\x00"s},
        {"UTF-32BE",
         "\x00\x00\xfe\xff\x00\x00\x00\x41\x00\x00\x00\x3a\x00\x00\x04\x18\x00"
         "\x00\x04\x32\x00\x00\x04\x30\x00\x00\x04\x3d\x00\x00\x00\x20\x00\x01"
         "\xf6\x00\x00\x00\x00\x0a"s},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_of_file_text(c.file), utf8) << c.encoding;
}

// Without a wide mark nothing is decoded or checked: the UTF-8 mark and the stray FF stay, and 00
// 00 00 41 is not guessed to be UTF-32BE.
TEST(FileText, OtherFilesAsTheyAre) {
    for (const std::string& file :
         {std::string("\xef\xbb\xbf"
                      "A:\xff\n"),
          std::string(), std::string("BEGIN:VCARD\r\n"), "\x00\x00\x00\x41"s})
        EXPECT_EQ(utf8_of_file_text(file), file);
}

// D800 is followed by 0042, which is no low surrogate; five bytes leave half a unit after the
// mark; 00110000 is one past the last code point.
TEST(FileText, MalformedWideTextIsRefused) {
    const struct {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"a lone high surrogate", "\xff\xfe\x41\x00\x00\xd8\x42\x00"s, "UTF-16LE"},
        {"an odd last byte", "\xff\xfe\x41\x00\x42"s, "UTF-16LE"},
        {"beyond U+10FFFF", "\xff\xfe\x00\x00\x00\x00\x11\x00"s, "UTF-32LE"},
    };
    for (const auto& c : cases) {
        try {
            utf8_of_file_text(c.file);
            // Reached only when the call returns; without it, accepted text would pass unnoticed.
            ADD_FAILURE() << c.what;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.line(), 0) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tamborix
