// The PC keyboard's codes: the extended codes that follow a 0 for function,
// cursor and editing keys, and the character codes of the keys that act in a
// line entry.
#pragma once

#include <cstdint>

namespace tamborix::pc_key {

// Extended codes.
inline constexpr std::uint8_t ctrl_at = 3;
inline constexpr std::uint8_t shift_tab = 15;
inline constexpr std::uint8_t alt_o = 24;
inline constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63;
inline constexpr std::uint8_t f6 = 64, f7 = 65, f8 = 66, f9 = 67, f10 = 68;
inline constexpr std::uint8_t home = 71, up = 72, page_up = 73, left = 75, right = 77;
inline constexpr std::uint8_t end = 79, down = 80, page_down = 81, insert = 82, del = 83;

// Character codes.
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t escape = 27;

}  // namespace tamborix::pc_key
