/*
 * Picks matching records out of an open file in two stages: the file table passes over a run of
 * records that do not match, then the record it stops at is read and tested here. A month reader
 * drops what it passes, while a name reader copies it to a second file. A matching record goes to
 * the caller uncopied, so the caller decides whether it reaches that file too.
 */
#include "app/occasions/occasion_reader.h"

#include <utility>

#include "app/occasions/occasion_day.h"

namespace tamborix {

OccasionReader::OccasionReader(FileTable& files, int number, Selection selection, BasicString key,
                               std::size_t width, int others)
    : m_files(files),
      m_number(number),
      m_selection(selection),
      m_key(std::move(key)),
      m_width(width),
      m_others(others) {}

OccasionReader OccasionReader::of_month(FileTable& files, int number,
                                        const BasicString& reference) {
    return OccasionReader(files, number, Selection::Month, left_part(reference, 2), 2, 0);
}

// With width 3, "ANNA" gives the key "ANN"; a typed "AN" stays "AN" and does not match "ANNA".
OccasionReader OccasionReader::named(FileTable& files, int number, const BasicString& name,
                                     std::size_t width, int others) {
    return OccasionReader(files, number, Selection::Name, left_part(name, static_cast<long>(width)),
                          width, others);
}

bool OccasionReader::next(OccasionRecord& record, Where where) {
    for (;;) {
        if (m_selection == Selection::Month)
            m_files.pass_records_outside_month(m_number, m_key, where);
        else
            m_files.copy_records_not_named(m_number, m_others, m_key, m_width, where);
        if (m_files.at_end_of_file(m_number, where)) return false;
        m_files.read_record_into(m_number, record, where);
        if (wanted(record)) return true;
        // The fast path may stop at an unwanted record; without this copy it would be lost from
        // the second file.
        if (m_selection == Selection::Name) m_files.copy_record(m_number, m_others, record, where);
    }
}

bool OccasionReader::wanted(const OccasionRecord& record) const {
    if (m_selection == Selection::Month) return in_month(record.date, m_key);
    return compare_strings(left_part(record.name, static_cast<long>(m_width)), m_key) ==
           StringCompareResult::Equal;
}

}  // namespace tamborix
