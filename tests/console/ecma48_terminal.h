// A terminal description written out by hand for tests: the plain ECMA-48
// (ANSI) sequences for everything the renderer sends, no keypad mode. The
// program itself takes every sequence from terminfo.
#pragma once

#include <string>

#include "console/terminal_capabilities.h"

namespace tamborix {

inline TerminalCapabilities ecma48_capabilities(int colours = 256, bool background_erase = true) {
    const auto csi = [](const std::string& body) { return "\x1b[" + body; };
    // Three ranges of colour number take three forms: 0-7 a digit after `normal`, 8-15 a digit
    // after `bright`, the rest the whole number after `indexed`. As a foreground, 4 gives ESC[34m,
    // 12 gives ESC[94m and 200 gives ESC[38;5;200m. The number is not checked against `colours`.
    const auto set_colour = [csi](int colour, char normal, const char* bright,
                                  const char* indexed) {
        if (colour < 8) return csi(std::string(1, normal) + std::to_string(colour) + "m");
        if (colour < 16) return csi(bright + std::to_string(colour - 8) + "m");
        return csi(indexed + std::to_string(colour) + "m");
    };
    TerminalCapabilities caps;
    // Rows and columns come in counted from zero but the sequence counts from one, so (0, 0) gives
    // ESC[1;1H. scroll_region and column_address shift the same way; cursor_right and
    // scroll_forward_by take plain counts.
    caps.cursor_address = [csi](int row, int column) {
        return csi(std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
    };
    caps.scroll_region = [csi](int top, int bottom) {
        return csi(std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r");
    };
    caps.foreground = [set_colour](int c) { return set_colour(c, '3', "9", "38;5;"); };
    caps.background = [set_colour](int c) { return set_colour(c, '4', "10", "48;5;"); };
    caps.column_address = [csi](int column) { return csi(std::to_string(column + 1) + "G"); };
    caps.cursor_right = [csi](int n) { return csi(std::to_string(n) + "C"); };
    caps.scroll_forward_by = [csi](int n) { return csi(std::to_string(n) + "S"); };
    caps.reset_attributes = "\x1b[m";
    caps.bold = "\x1b[1m";
    caps.blink = "\x1b[5m";
    caps.hide_cursor = "\x1b[?25l";
    caps.show_cursor = "\x1b[?25h";
    caps.clear = "\x1b[H\x1b[2J";
    caps.clear_to_end_of_line = "\x1b[K";
    caps.carriage_return = "\r";
    // A line feed scrolls on the bottom row of the scroll region and moves down elsewhere, so
    // cursor_down shares the byte.
    caps.scroll_forward = "\n";
    caps.cursor_down = "\n";
    caps.cursor_left = "\b";
    caps.colours = colours;
    caps.background_erase = background_erase;
    return caps;
}

}  // namespace tamborix
