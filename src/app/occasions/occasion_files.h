// The names of the program's files, in the current directory: the occasion
// file, and the new file a deletion writes beside it before it replaces it,
// under the store's own scratch name.
#pragma once

#include "runtime/basic_string.h"
#include "store/file_table.h"

namespace tamborix {

inline const BasicString occasion_file_name = "TAMBORIX";
inline const BasicString temporary_file_name = redo_file_name;

}  // namespace tamborix
