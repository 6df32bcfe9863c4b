// What the renderer knows about one terminal: the strings it sends for each
// thing it does, already free of padding, and a few flags. Parametrised
// strings take rows and columns counted from 0. Filled from the terminal's
// description (terminfo.h); a string the description lacks stays empty and
// the renderer does without it.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace tamborix {

struct TerminalCapabilities {
    using Format1 = std::function<std::string(int)>;
    using Format2 = std::function<std::string(int, int)>;

    Format2 cursor_address;  // (row, column)
    Format2 scroll_region;   // (top row, bottom row), inclusive; may be empty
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
    std::string carriage_return;       // may be empty
    std::string scroll_forward;        // one row at the region's bottom; may be empty
    std::string cursor_down;           // may be empty
    std::string cursor_left;           // may be empty

    // Glyphs as UTF-8; otherwise plain ASCII, with line drawing from the
    // alternate character set: line_drawing maps a VT100 line-drawing
    // character (acsc names) to what this terminal takes, 0 where it has none.
    bool utf8 = true;
    std::string enter_line_drawing;  // may be empty
    std::string exit_line_drawing;   // may be empty
    std::array<char, 128> line_drawing{};

    int colours = 8;
    // Erasing and scrolling fill with the current background colour.
    bool background_erase = false;
};

}  // namespace tamborix
