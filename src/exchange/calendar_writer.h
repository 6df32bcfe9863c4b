// The occasions as an iCalendar file: one yearly all-day event per record.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "store/occasion_record.h"

namespace tamborix {

struct ExportedCalendar {
    std::string text;  // UTF-8, lines ended by CR LF
    // Records whose date names no day of the calendar ("02/31", "1/05"),
    // left out, by their place in the list.
    std::vector<std::size_t> left_out;
};

// `now` is the time the calendar is made (each event's DTSTAMP).
ExportedCalendar calendar_of(const std::vector<OccasionRecord>& records, std::time_t now);

// The event's UID: the same for the same record on every export, a count
// added for the second and later copies of one record.
std::string event_uid(const OccasionRecord& record, int copy);

}  // namespace tamborix
