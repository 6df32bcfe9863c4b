// Where the occasion file goes wrong when its data ends inside a record, in
// the words of its lines, for the user who mends it in an editor.
#pragma once

#include <string>

#include "store/record_reader.h"

namespace tamborix {

// Reads the data of a reader that met its end inside a record anew, from
// its start, field by field as every reader does, and names the first line
// that does not hold one record of three fields, or else the line the data
// ends in: "line 3 is empty", "line 7 has two fields", "line 9 is not
// finished".
std::string unfinished_data_reason(const RecordReader& failed);

}  // namespace tamborix
