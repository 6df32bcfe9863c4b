// The occasions of an iCalendar file: the events that recur every year on
// the month and day they start on, and go on from today.
#pragma once

#include <chrono>
#include <string_view>

#include "exchange/imported_occasion.h"

namespace tamborix {

// Every other event is skipped with the reason. Fails with FormatError when
// the bytes are no calendar.
ImportBatch occasions_of_calendar(std::string_view bytes, std::chrono::year_month_day today);

}  // namespace tamborix
