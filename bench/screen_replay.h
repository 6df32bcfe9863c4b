// Replays a program's recorded terminal output into a fresh terminal
// emulator a byte at a time, to find the exact places in the byte stream
// where the screen first shows something, and compares two pictures of the
// screen the way a terminal would have to change one into the other.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/terminal_emulator.h"

namespace tamborix::bench {

using ScreenPicture = std::vector<e2e::EmulatorCell>;  // row by row

class ScreenReplay {
  public:
    explicit ScreenReplay(std::string bytes, int rows = 25, int columns = 80);

    // Feeds bytes until the predicate holds after one of them; the offset
    // just past that byte, or nullopt when the bytes run out first.
    std::optional<std::size_t> advance_until(
        const std::function<bool(const e2e::TerminalEmulator&)>& predicate);

    std::size_t offset() const { return m_offset; }
    const e2e::TerminalEmulator& screen() const { return m_emulator; }
    ScreenPicture picture() const;

  private:
    std::string m_bytes;
    std::size_t m_offset = 0;
    e2e::TerminalEmulator m_emulator;
};

// The cells a terminal must repaint to turn one picture into the other, and
// the bytes of their glyphs: the least any terminal needs to be sent. A blank
// shows only its background and blink, so its foreground does not count.
struct PictureChange {
    int cells = 0;
    std::size_t glyph_bytes = 0;
};
PictureChange picture_change(const ScreenPicture& before, const ScreenPicture& after);

}  // namespace tamborix::bench
