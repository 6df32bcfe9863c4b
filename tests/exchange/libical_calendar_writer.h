// The event text as libical builds and prints it, property by property: the
// bytes the calendar writer must give, kept for the tests alone.
#pragma once

#include <ctime>
#include <string>

#include "store/occasion_record.h"

namespace tamborix {

// The calendar's lines before the first event.
std::string libical_calendar_header();
// The record's event under the given UID; nothing when its date names no
// day of the calendar.
std::string libical_event(const OccasionRecord& record, const std::string& uid, std::time_t now);

}  // namespace tamborix
