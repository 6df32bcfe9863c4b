// Whether a locale's character set is UTF-8, from its name as
// nl_langinfo(CODESET) gives it.
#pragma once

#include <string_view>

namespace tamborix {

// UTF-8 goes by "UTF-8", "utf-8", "UTF8" and "utf8" (the last as locale
// names spell it: en_US.utf8); all four count, in these cases only. Any
// other name is another character set.
bool is_utf8_codeset(std::string_view codeset);

}  // namespace tamborix
