// The names of the program's files, in the current directory: the occasion
// file, and the new file a deletion or an import writes beside it before it
// replaces it.
#pragma once

#include "runtime/basic_string.h"

namespace tamborix {

inline const BasicString occasion_file_name = "TAMBORIX";
inline const BasicString temporary_file_name = "TEMP$$$";

}  // namespace tamborix
