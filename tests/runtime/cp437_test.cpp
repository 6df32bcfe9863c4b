/*
 * Checks the mapping between code page 437 codes and Unicode characters in both directions. Glyphs
 * are UTF-8 strings, which a small strict decoder turns into single characters for comparison. The
 * way back is split in two: one function takes typed characters, the other the symbols drawn for
 * control codes, and neither may answer for the other's symbols.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "runtime/cp437.h"

namespace tamborix {
namespace {

// The one character a glyph holds, or nothing when it is not exactly one
// well-formed UTF-8 character.
std::optional<char32_t> only_character(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    // Lead bytes from 0x80 to 0xC1 give 0: they are continuation bytes or could only start an
    // overlong form.
    const std::size_t size = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2
                                            : 0;
    if (size == 0 || size != utf8.size()) return std::nullopt;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For ☺, E2 98 BA, the value goes from 2 to 0x98 to 0x263A.
    char32_t c = size == 1 ? lead : lead & (char32_t{0x3F} >> (size - 1));
    for (std::size_t i = 1; i < size; ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

TEST(CodePage437, CharactersOfChosenCodes) {
    const std::pair<int, char32_t> cases[] = {
        {0, U' '},   {1, U'☺'},   {13, U'♪'},  {26, U'→'},       {31, U'▼'},  {32, U' '},
        {'A', U'A'}, {127, U'⌂'}, {128, U'Ç'}, {176, U'░'},      {224, U'α'}, {230, U'µ'},
        {250, U'·'}, {253, U'²'}, {254, U'■'}, {255, U'\u00A0'},
    };
    for (const auto& [code, character] : cases) {
        EXPECT_EQ(character_of(static_cast<std::uint8_t>(code)), character) << "code " << code;
    }
    // The glyph is the character, but for 255's blank.
    for (int code = 0; code < 255; ++code) {
        // A malformed or longer glyph decodes to nothing, which equals no character, so it fails
        // here too.
        EXPECT_EQ(only_character(glyph_of(static_cast<std::uint8_t>(code))),
                  character_of(static_cast<std::uint8_t>(code)))
            << "code " << code;
    }
}

TEST(CodePage437, ControlCodesReadBackFromTheCharactersDrawnForThem) {
    // Listed in code order from 1 to 31, so index 12, ♪, must give 13. Code 127 stands apart and
    // is checked on its own.
    const std::u32string_view drawn = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(control_code_drawn_as(drawn[i]), i + 1) << "code " << i + 1;
    }
    EXPECT_EQ(control_code_drawn_as(U'⌂'), 127);
    // Only those: not the blank 0 shares with 32, nor a character of its own.
    for (const char32_t c : {U' ', U'\r', U'A', U'Ç', U'■', U'\u00A0', U'€'}) {
        // The cast is for the message, as C++20 deletes output of char32_t to a narrow stream.
        EXPECT_EQ(control_code_drawn_as(c), std::nullopt)
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(CodePage437, GlyphsOfChosenCodes) {
    const std::pair<int, const char*> cases[] = {
        {0, " "},   {1, "☺"},   {7, "•"},   {8, "◘"},   {10, "◙"},  {13, "♪"},  {27, "←"},
        {31, "▼"},  {32, " "},  {'A', "A"}, {'~', "~"}, {127, "⌂"}, {128, "Ç"}, {130, "é"},
        {158, "₧"}, {159, "ƒ"}, {176, "░"}, {179, "│"}, {186, "║"}, {187, "╗"}, {188, "╝"},
        {196, "─"}, {200, "╚"}, {201, "╔"}, {205, "═"}, {219, "█"}, {224, "α"}, {230, "µ"},
        {249, "∙"}, {250, "·"}, {254, "■"}, {255, " "},
    };
    for (const auto& [code, glyph] : cases) {
        EXPECT_EQ(glyph_of(static_cast<std::uint8_t>(code)), glyph) << "code " << code;
    }
}

TEST(CodePage437, EveryGlyphIsOnePrintableCharacterAndDistinct) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const auto c = only_character(glyph_of(static_cast<std::uint8_t>(code)));
        ASSERT_TRUE(c) << "code " << code;
        // Control characters, 0x7F to 0x9F included, could act on a terminal instead of showing a
        // mark.
        EXPECT_FALSE(*c < 0x20 || (*c >= 0x7F && *c < 0xA0)) << "control glyph for code " << code;
        // Only 0 and 255 borrow the blank of 32.
        if (code != 0 && code != 255) {
            // The insertion reports false for a character already seen. Code 0 is left out, or its
            // blank would make 32 look like a duplicate.
            EXPECT_TRUE(seen.insert(*c).second) << "code " << code;
        }
    }
}

TEST(CodePage437, TypedCharactersMapBackToTheirCodes) {
    for (int code = 32; code < 255; ++code) {
        // The glyph of 127 is a drawn symbol, which must have no code when typed.
        if (code == 127) continue;
        const auto c = only_character(glyph_of(static_cast<std::uint8_t>(code)));
        ASSERT_TRUE(c);
        EXPECT_EQ(code_of(*c), code) << "code " << code;
    }
    // Tested by its character, since the glyph of 255 is the plain blank that maps back to 32.
    EXPECT_EQ(code_of(U'\u00A0'), 255);
    EXPECT_EQ(code_of(U'\r'), 13);
    // No code: characters outside the page and the glyphs shown for control codes.
    for (const char32_t c : {U'€', U'ã', U'\u0080', U'\U0001F600', U'☺', U'←', U'♪', U'⌂'}) {
        // U+0080 must not pass as code 128, which belongs to Ç.
        EXPECT_EQ(code_of(c), std::nullopt) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace tamborix
