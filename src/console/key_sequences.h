// The keyboard's half of a terminal's description: the escape sequence each
// key sends, with the PC keyboard's extended code it stands for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamborix {

// (bytes, extended code), as the terminal's description names them.
using KeySequenceTable = std::vector<std::pair<std::string, std::uint8_t>>;

}  // namespace tamborix
