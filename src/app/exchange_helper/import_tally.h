// What an import adds: each entry found against the records the occasion
// file holds and against the other entries, compared as the records would
// be written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/imported_occasion.h"
#include "store/occasion_record.h"
#include "store/present_records.h"

namespace tamborix {

struct FoundEntry {
    std::string place;  // the file and line, as messages show them
    ImportedOccasion occasion;
};

// An entry the file holds already, and the record it holds it as.
struct AlreadyThere {
    std::size_t entry = 0;  // its place in the entries found
    OccasionRecord held;
};

// Entries that give one record, in their order; the record is added once.
struct SameRecord {
    OccasionRecord record;
    std::vector<std::size_t> entries;
};

struct Tally {
    std::vector<OccasionRecord> to_add;  // in the order of their entries
    std::vector<AlreadyThere> already_there;
    std::vector<SameRecord> same_records;
};

// An event is the file's when its UID is one the calendar export gives a
// record of the file; any other entry when its record, as the entry screen
// would store it, is one of the file's, or, when the entry gave no occasion
// (`occasion_guessed`), when a record has its name and day. The entries'
// keys are held; the file's records stream past them once, and of those
// only the first that holds each entry is kept: the memory grows with the
// import, not with the file.
class ImportTally {
  public:
    // The entries live as long as the tally.
    explicit ImportTally(const std::vector<FoundEntry>& found);
    ~ImportTally();
    ImportTally(const ImportTally&) = delete;
    ImportTally& operator=(const ImportTally&) = delete;

    // The file's records, in its order: all of them, in place of any
    // looked over before, or one after another.
    void look_over(PresentRecords& present);
    void look_over(const WrittenRecord& written);
    void look_over(const OccasionRecord& record);

    Tally result() const;

  private:
    struct Keys;

    const std::vector<FoundEntry>& m_found;
    std::unique_ptr<Keys> m_keys;
};

// The same of a list of the file's records.
Tally tally(const std::vector<FoundEntry>& found, const std::vector<OccasionRecord>& present);

// "skipped 3: 1 no date, 2 a single event", reasons counted in their first
// order; "skipped 0" for none.
std::string skipped_summary(const std::vector<std::string>& reasons);

}  // namespace tamborix
