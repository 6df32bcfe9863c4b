// Occasions read from other programs' files, as records the occasion file
// can hold, and the entries that gave none, with the reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/basic_string.h"
#include "store/occasion_record.h"

namespace tamborix {

// The columns an occasion has in the listing, from column 62 to 80.
inline constexpr std::size_t occasion_width = 19;

struct ImportedOccasion {
    OccasionRecord record;
    int line = 0;     // where its entry starts in the file
    std::string who;  // the entry's name as the file gives it, UTF-8, for messages
    std::string uid;  // a calendar event's UID; empty for contact cards
    // The entry gave no occasion apart from the name (a calendar summary
    // that is only a name): a record of the same name and day is the same.
    bool occasion_guessed = false;
};

struct SkippedEntry {
    int line = 0;
    std::string who;     // the entry's name as far as known, UTF-8
    std::string reason;  // such as "no date"
};

struct ImportBatch {
    std::vector<ImportedOccasion> occasions;
    std::vector<SkippedEntry> skipped;
};

// A field as the entry screen stores what is typed: leading blanks dropped
// (and trailing ones), then the storable form (no double quote, no byte 26,
// at most 254 bytes).
BasicString entered_field(std::string_view cp437);
// The same for text in UTF-8, in code page 437 first: the words in other
// scripts, and the characters the code page lacks, spelt in Latin letters.
BasicString imported_field(std::string_view utf8);
// A record with each field as the entry screen would store it, so that
// records can be compared the way they would be written.
OccasionRecord entered_record(const OccasionRecord& record);

}  // namespace tamborix
