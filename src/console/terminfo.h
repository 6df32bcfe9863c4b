// Reading a terminal's description from the terminfo database.
#pragma once

#include <optional>
#include <string>

#include "console/terminal_capabilities.h"

namespace tamborix {

// The capabilities of the named terminal type ($TERM when none is given),
// all from its description. Throws ConsoleUnavailable when there is none or
// it lacks cursor addressing, clearing, colours or their reset.
TerminalCapabilities read_terminfo(const std::optional<std::string>& terminal_type = std::nullopt);

}  // namespace tamborix
