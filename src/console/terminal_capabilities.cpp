/*
 * Builds control sequences for a terminal that follows ECMA-48, without asking any terminal
 * description. The helpers take rows and columns counted from 0 and add 1, since the sequences
 * count from 1. ecma48_capabilities puts them, with fixed strings, into a TerminalCapabilities;
 * fields it leaves alone, such as the keypad strings, keep their defaults.
 */
#include "console/terminal_capabilities.h"

namespace tamborix {

namespace ecma48 {

std::string cursor_address(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string scroll_region(int top, int bottom) {
    return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
}

namespace {

// Picks the shortest form by range: as foreground, 4 gives ESC[34m, 12 gives ESC[94m and 200 gives
// ESC[38;5;200m.
std::string colour(int colour, char normal, const char* bright, const char* indexed) {
    if (colour < 8) return std::string("\x1b[") + normal + std::to_string(colour) + "m";
    if (colour < 16) return std::string("\x1b[") + bright + std::to_string(colour - 8) + "m";
    return std::string("\x1b[") + indexed + std::to_string(colour) + "m";
}

}  // namespace

std::string foreground(int colour) {
    return ecma48::colour(colour, '3', "9", "38;5;");
}

std::string background(int colour) {
    return ecma48::colour(colour, '4', "10", "48;5;");
}

}  // namespace ecma48

TerminalCapabilities ecma48_capabilities(int colours, bool background_erase) {
    TerminalCapabilities caps;
    caps.cursor_address = ecma48::cursor_address;
    caps.scroll_region = ecma48::scroll_region;
    caps.foreground = ecma48::foreground;
    caps.background = ecma48::background;
    caps.column_address = [](int column) { return "\x1b[" + std::to_string(column + 1) + "G"; };
    // A count of 0 is taken as 1 by terminals, so n must be at least 1.
    caps.cursor_right = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
    caps.scroll_forward_by = [](int n) { return "\x1b[" + std::to_string(n) + "S"; };
    caps.reset_attributes = ecma48::reset_attributes;
    caps.bold = ecma48::bold;
    caps.blink = ecma48::blink;
    caps.hide_cursor = ecma48::hide_cursor;
    caps.show_cursor = ecma48::show_cursor;
    // Erasing the display leaves the cursor in place, so homing is sent as well.
    caps.clear = "\x1b[H\x1b[2J";
    caps.clear_to_end_of_line = "\x1b[K";
    caps.carriage_return = "\r";
    caps.scroll_forward = "\n";
    caps.cursor_down = "\n";
    caps.cursor_left = "\b";
    caps.colours = colours;
    caps.background_erase = background_erase;
    return caps;
}

}  // namespace tamborix
