// Reads the raw bytes the program sent to its terminal and finds everything
// that could act on the terminal other than the sequences the renderer
// itself sends: cursor moves, graphic rendition (reset, bold, blink,
// colours), the scrolling region and scrolling, clearing and erasing to the
// end of the line, cursor show/hide and shape, keypad mode and the plain
// character set. Text must be UTF-8 without C1 controls; of the C0 controls
// only carriage return, line feed, backspace (cursor moves) and shift-in
// (part of some terminals' attribute reset) may appear.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamborix::reliability {

struct ForeignControl {
    std::size_t offset = 0;  // in the stream
    std::string what;
    std::string bytes;  // the offending bytes, shown escaped
};

std::vector<ForeignControl> foreign_controls(std::string_view output);

// "\x1b[2J" for the byte 27 followed by "[2J", and so on.
std::string escaped(std::string_view bytes);

}  // namespace tamborix::reliability
