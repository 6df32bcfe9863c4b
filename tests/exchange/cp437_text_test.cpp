// UTF-8 to code page 437 and back, against the code page's published table.
#include <gtest/gtest.h>

#include <string>

#include "exchange/cp437_text.h"

namespace tamborix {
namespace {

using namespace std::string_literals;

TEST(Cp437Text, ConvertsWhatTheCodePageHasAndMarksTheRest) {
    const struct {
        std::string utf8, cp437;
    } cases[] = {
        {"ANN", "ANN"},
        {"Ren\u00e9e M\u00fcller",
         "Ren\x82"
         "e M\x81ller"},
        {"Stra\u00dfe",
         "Stra\xe1"
         "e"},
        {"\u00c7\u00c4\u00d6\u00dc\u00f1\u00a3\u03c0", "\x80\x8e\x99\x9a\xa4\x9c\xe3"},
        {"e\u0301 a\u0308 n\u0303 C\u0327", "\x82 \x84 \xa4 \x80"},  // letter and combining mark
        {"o\u030b", "o?"},                                           // no such letter in the page
        {"\u20ac \u0141\u00f8 \u4e2d", "? ?? ?"},  // euro, Polish, Danish, Chinese
        {"\U0001F382", "?"},                       // one character, four bytes
        {"a\tb\nc\r\nd", "a b c  d"},              // line breaks are blanks
        {"a\x01\x7f", "a??"},                      // control characters are not text
        {"\u263a\u2302\u00a0", "\x01\x7f\xff"},    // glyphs the screen shows
        {"\u2192", "?"},                           // 26 would end the file's data
        {"\xc3", "?"},                             // cut short
        {"\xc0\x80"
         "x",
         "??x"},                  // overlong
        {"\xed\xa0\x80", "???"},  // a surrogate
        {"\xff"
         "a",
         "?a"},
        {"\xef\xbb\xbf"
         "A",
         "A"},  // a byte-order mark
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_from_utf8(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437Text, EveryStorableByteComesBackFromItsCharacter) {
    for (unsigned code = 1; code < 256; ++code) {
        if (code == 26) continue;
        const std::string byte(1, static_cast<char>(code));
        EXPECT_EQ(cp437_from_utf8(utf8_from_cp437(byte)), byte) << code;
    }
    EXPECT_EQ(utf8_from_cp437("\x82\xe1\xff"), "\u00e9\u00df\u00a0");
    EXPECT_EQ(utf8_from_cp437("\x00"s), " ");
}

// Names from other programs' files go to the terminal as they are written,
// less what a terminal would act on.
TEST(Cp437Text, TextForTheTerminalKeepsEveryScriptAndNoControl) {
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"scripts as written", "\u0418\u0432\u0430\u043d \u738b Rene\u0301e",
         "\u0418\u0432\u0430\u043d \u738b Rene\u0301e"},
        {"escape, bell, line end, delete", "a\x1b]0;T\x07\r\n\x7f", "a?]0;T????"},
        {"C1 controls", "\u0085\u009b", "??"},
        {"marks that reorder text", "a\u202eb\u2066c\u200fd", "a?b?c?d"},
        {"malformed bytes", "\xc3 \xff \xed\xa0\x80", "? ? ???"},
    };
    for (const auto& c : cases) EXPECT_EQ(terminal_safe_utf8(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace tamborix
