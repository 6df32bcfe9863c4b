// The records a screen reads from a file open for input, one at a time, and
// only those it asks for: the table's fast paths pass over the others (or
// copy them to another file) without reading their fields, and whatever a
// fast path leaves unread is tested here, so a screen sees the same records
// however far the fast path got.
#pragma once

#include <cstddef>

#include "runtime/basic_string.h"
#include "store/file_table.h"
#include "store/occasion_record.h"

namespace tamborix {

class OccasionReader {
  public:
    using Where = FileTable::Where;

    // The records of the month that the reference's characters 1 and 2 name.
    static OccasionReader of_month(FileTable& files, int number, const BasicString& reference);
    // The records whose name's first `width` bytes (the whole name when
    // shorter) are `name`'s; every other record is copied to file `others`
    // as it is passed.
    static OccasionReader named(FileTable& files, int number, const BasicString& name,
                                std::size_t width, int others);

    // Reads the next record asked for into `record`, whose strings are reused
    // from record to record; false at the end of the file. A failure is
    // raised at the caller's place.
    bool next(OccasionRecord& record, Where where = Where::current());

  private:
    enum class Selection { Month, Name };
    OccasionReader(FileTable& files, int number, Selection selection, BasicString key,
                   std::size_t width, int others);
    bool wanted(const OccasionRecord& record) const;

    FileTable& m_files;
    int m_number;
    Selection m_selection;
    BasicString m_key;  // the month's two characters, or the name's first bytes
    std::size_t m_width;
    int m_others;
};

}  // namespace tamborix
