// Reading a terminal's description from the terminfo database.
#pragma once

#include <optional>
#include <string>

#include "console/terminal_capabilities.h"

namespace tamborix {

// The capabilities of the named terminal type ($TERM when none is given).
// Each required capability the description lacks is taken in its ECMA-48
// form. Throws ConsoleUnavailable when there is no description at all.
TerminalCapabilities read_terminfo(const std::optional<std::string>& terminal_type = std::nullopt);

}  // namespace tamborix
