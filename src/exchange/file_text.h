// A whole file's text as UTF-8: files saved in UTF-16 or UTF-32 are told by
// their byte order mark and converted; any other file is left as it is.
#pragma once

#include <string>

namespace tamborix {

// Fails with FormatError when text marked as UTF-16 or UTF-32 is not.
std::string utf8_of_file_text(std::string bytes);

}  // namespace tamborix
