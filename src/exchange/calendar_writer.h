// The occasions as an iCalendar file: one yearly all-day event per record,
// made and handed on one at a time, so that a calendar of any size costs
// the memory of one event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "exchange/copy_numbers.h"
#include "store/occasion_record.h"

namespace tamborix {

class CalendarWriter {
  public:
    // `now` is the time the calendar is made (each event's DTSTAMP).
    explicit CalendarWriter(std::time_t now) : m_now(now) {}

    // The lines before the first event.
    static std::string header();
    // Appends the record's event to `text`. False, appending nothing, when
    // its date names no day of the calendar ("02/31", "1/05").
    bool append_event(const OccasionRecord& record, std::string& text);
    // The line after the last event.
    static std::string footer();

  private:
    std::time_t m_now;
    // Copies of one record, counted by the hash their UID is made of.
    CopyNumbers m_copies;
};

struct ExportedCalendar {
    std::string text;  // UTF-8, lines ended by CR LF
    // Records left out for a date that names no day, by their place in the
    // list.
    std::vector<std::size_t> left_out;
};

// The whole calendar of the records at once.
ExportedCalendar calendar_of(const std::vector<OccasionRecord>& records, std::time_t now);

// The event's UID: the same for the same record on every export, a count
// added for the second and later copies of one record.
std::string event_uid(const OccasionRecord& record, int copy);

}  // namespace tamborix
