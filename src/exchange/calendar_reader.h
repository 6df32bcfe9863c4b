// The occasions of an iCalendar file: events that recur yearly, and all-day
// events, each taken by the month and day it starts on.
#pragma once

#include <string_view>

#include "exchange/imported_occasion.h"

namespace tamborix {

// Fails with FormatError when the bytes are no calendar.
ImportBatch occasions_of_calendar(std::string_view bytes);

}  // namespace tamborix
