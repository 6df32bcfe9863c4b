// Reading a terminal's description from the terminfo database.
#pragma once

#include <optional>
#include <string>

#include "console/key_sequences.h"
#include "console/terminal_capabilities.h"

namespace tamborix {

// A terminal's description in its two halves: what the renderer sends it,
// and what its keys send the keyboard.
struct TerminalDescription {
    TerminalCapabilities output;
    KeySequenceTable keys;
};

// The description of the named terminal type ($TERM when none is given).
// Throws ConsoleUnavailable when there is none or it lacks cursor
// addressing, clearing, colours or their reset.
TerminalDescription read_terminal_description(
    const std::optional<std::string>& terminal_type = std::nullopt);

// The renderer's half alone.
TerminalCapabilities read_terminfo(const std::optional<std::string>& terminal_type = std::nullopt);

}  // namespace tamborix
