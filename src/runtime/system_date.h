// Today's local date as the ten characters MM-DD-YYYY.
#pragma once

#include "runtime/basic_string.h"

namespace tamborix {

// Reads the calendar afresh on every call.
BasicString system_date_string();

BasicString format_date_string(int year, int month, int day);

}  // namespace tamborix
