// The occasions as an iCalendar file: one yearly all-day event per record,
// written one at a time into the caller's text, so that a calendar of any
// size costs the memory of one event. The records are gone through twice:
// each is noted first, then its event is written, so that copies of one
// record are numbered without keeping every record's UID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/copy_numbers.h"
#include "store/occasion_record.h"
#include "store/present_records.h"

namespace tamborix {

class CalendarWriter {
  public:
    // `now` is the time the calendar is made (each event's DTSTAMP);
    // `most_records` sizes the copy count, which stays exact beyond it.
    CalendarWriter(std::time_t now, std::size_t most_records);

    // Every record, in the order their events will be written, before the
    // first event.
    void note_event(const OccasionRecord& record);
    void note_event(const WrittenRecord& record);

    // The lines before the first event.
    static std::string header();
    // Appends the record's event to `text`. False, appending nothing, when
    // its date names no day of the calendar ("02/31", "1/05").
    bool append_event(const OccasionRecord& record, std::string& text);
    bool append_event(const WrittenRecord& record, std::string& text);
    // The line after the last event.
    static std::string footer();

  private:
    bool append_fields(std::string_view name, std::string_view date, std::string_view occasion,
                       std::uint64_t line_hash, std::string& text);
    // A content line "NAME:value" CR LF, its value escaped and the line
    // folded as calendars expect.
    void append_property(std::string_view name, std::string_view value, bool escape_separators,
                         std::string& text);

    // "DTSTAMP:...Z" CR LF, the same for every event.
    std::string m_stamp_line;
    // Copies of one record, counted by the hash their UID is made of.
    CopyNumbers m_copies;
    // Reused from event to event: the fields as UTF-8 and the line being
    // folded.
    std::string m_name;
    std::string m_occasion;
    std::string m_line;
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
