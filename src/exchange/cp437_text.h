// Text between UTF-8, as address books and calendars write it, and the code
// page 437 bytes the occasion file holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

// Each character as its code page 437 byte where the code page shows it
// (letters with accents given as a letter and a combining mark included);
// tabs and line breaks become blanks; every other character, a malformed
// byte sequence and the code the file cannot hold (26) become '?'.
std::string cp437_from_utf8(std::string_view utf8);
// The same when the code page has every character of the text (a '?' in the
// text is one it has); nothing otherwise.
std::optional<std::string> whole_cp437_from_utf8(std::string_view utf8);

// UTF-8 from another program (a contact's name) as a terminal may be sent
// it: every control character, every mark that reorders text and every
// malformed byte become '?'.
std::string terminal_safe_utf8(std::string_view utf8);

// Each byte as the character the screen shows for it, so the text reads
// back to the same bytes; 255 is the no-break space, 0 a blank.
std::string utf8_from_cp437(std::string_view bytes);

}  // namespace tamborix
