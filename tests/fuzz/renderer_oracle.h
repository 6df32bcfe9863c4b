// What the renderer's fuzz target checks of the renderer's output: the bytes
// sent, and the picture a terminal emulator fed with them shows. Built apart
// from the driver, without the fuzzer's coverage instrumentation: it is the
// oracle, not code under test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/renderer.h"
#include "console/text_screen.h"
#include "e2e/terminal_emulator.h"

namespace tamborix::fuzz {

// Ends the run with a message, for the fuzzer to keep the input.
[[noreturn]] void fail(const std::string& what);

// The bytes sent consist of the renderer's own sequences and glyphs only: no
// C0 or C1 control from a text, no title or bell.
void check_stream(std::string_view out);

// The emulator shows exactly the model, blinking text drawn as `blinking`.
void check_shows_model(const e2e::TerminalEmulator& emulator, const TextScreen& screen,
                       BlinkDrawing blinking, std::size_t step);

// The hand-back left the cursor shown at column 1 below the lowest row with a
// glyph or a background, the terminal scrolled by one when that row is past
// its last; no title or bell reached the terminal.
void check_handed_back(const e2e::TerminalEmulator& emulator, const TextScreen& screen);

}  // namespace tamborix::fuzz
