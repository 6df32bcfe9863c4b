/*
 * Maps a code page 437 byte to something a terminal without UTF-8 can show, by two independent
 * lookups. One always gives a plain ASCII character from two tables and a few fixed cases; the
 * other gives a line-drawing letter for some codes and nothing for the rest.
 */
#include "console/ascii_glyphs.h"

#include <array>
#include <string_view>

namespace tamborix {

namespace {

// Codes 0-31 and 127, then 128-255, one stand-in each.
constexpr std::string_view low_stand_ins = " oovo**o#o#o+dd*><|!PS_|^v><L-^v";
// Indexed by code - 128, sixteen codes to a row: code 130 is entry 2, 'e'. A character added or
// lost shifts every later code.
constexpr std::string_view high_stand_ins =
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao?--24!<>"   // 160
    "###|++++++|+++++"   // 176
    "++++-+++++++++-+"   // 192
    "++++++++++++####"   // 208
    "aBGpSsutFOOd8fen"   // 224
    "=+><()/~o.. n2# ";  // 240

}  // namespace

// 127 is in neither table and needs its own case, since code - 128 would be -1 for it.
char ascii_glyph_of(std::uint8_t code) {
    if (code < 32) return low_stand_ins[code];
    if (code == 127) return '^';
    if (code < 127) return static_cast<char>(code);
    return high_stand_ins[code - 128];
}

// The letters draw lines only while the terminal's alternate character set is selected; otherwise
// they show as letters. That set has single lines only, so single, double and mixed forms share a
// letter: 218 and 201 both give 'l', the upper left corner.
std::optional<char> line_drawing_of(std::uint8_t code) {
    switch (code) {
        case 176:
        // The three shades become one pattern, so their difference in density is lost.
        case 177:
        case 178:
            return 'a';
        case 219:
            return '0';
        case 179:
        case 186:
            return 'x';
        case 196:
        case 205:
            return 'q';
        case 218:
        case 201:
        case 213:
        case 214:
            return 'l';
        case 191:
        case 187:
        case 183:
        case 184:
            return 'k';
        case 192:
        case 200:
        case 211:
        case 212:
            return 'm';
        case 217:
        case 188:
        case 189:
        case 190:
            return 'j';
        case 195:
        case 204:
        case 198:
        case 199:
            return 't';
        case 180:
        case 185:
        case 181:
        case 182:
            return 'u';
        case 193:
        case 202:
        case 207:
        case 208:
            return 'v';
        case 194:
        case 203:
        case 209:
        case 210:
            return 'w';
        case 197:
        case 206:
        case 215:
        case 216:
            return 'n';
        case 241:
            return 'g';
        case 242:
            return 'z';
        case 243:
            return 'y';
        case 248:
            return 'f';
        case 249:
        case 250:
            return '~';
        case 4:
            return '`';
        default:
            return std::nullopt;
    }
}

}  // namespace tamborix
