// What the renderer knows about one terminal: the strings it sends for each
// thing it does, already free of padding, and a few flags. Parametrised
// strings take rows and columns counted from 0. Filled from the terminal's
// description (terminfo.h) or, for tests and for gaps in a description, from
// the plain ECMA-48 sequences below.
#pragma once

#include <functional>
#include <string>

#include "console/key_decoder.h"

namespace tamborix {

struct TerminalCapabilities {
    using Format1 = std::function<std::string(int)>;
    using Format2 = std::function<std::string(int, int)>;

    Format2 cursor_address;  // (row, column)
    Format2 scroll_region;   // (top row, bottom row), inclusive
    Format1 foreground;      // ANSI colour index
    Format1 background;
    // Optional shortcuts; empty when the terminal has none.
    Format1 column_address;     // same row, absolute column
    Format1 cursor_right;       // n columns to the right
    Format1 scroll_forward_by;  // scroll the region up by n rows

    std::string reset_attributes;
    std::string bold;
    std::string blink;
    std::string hide_cursor;
    std::string show_cursor;
    std::string keypad_on;             // may be empty
    std::string keypad_off;            // may be empty
    std::string clear;                 // clears everything and homes the cursor; may be empty
    std::string clear_to_end_of_line;  // may be empty
    std::string carriage_return;
    std::string scroll_forward;  // one row at the region's bottom
    std::string cursor_down;     // may be empty
    std::string cursor_left;     // may be empty

    int colours = 8;
    // Erasing and scrolling fill with the current background colour.
    bool background_erase = false;

    // The terminal's key strings with their extended codes.
    KeySequenceTable keys;
};

// The ECMA-48 (ANSI) sequences for everything above, no keypad mode, no keys.
TerminalCapabilities ecma48_capabilities(int colours = 256, bool background_erase = true);

// The ECMA-48 form of each required capability, for filling the gaps of a
// description one at a time.
namespace ecma48 {
std::string cursor_address(int row, int column);
std::string scroll_region(int top, int bottom);
std::string foreground(int colour);
std::string background(int colour);
inline constexpr const char* reset_attributes = "\x1b[m";
inline constexpr const char* bold = "\x1b[1m";
inline constexpr const char* blink = "\x1b[5m";
inline constexpr const char* hide_cursor = "\x1b[?25l";
inline constexpr const char* show_cursor = "\x1b[?25h";
}  // namespace ecma48

}  // namespace tamborix
