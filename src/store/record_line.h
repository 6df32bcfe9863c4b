// One record as a line of the occasion file: "name","date","occasion" CR LF.
#pragma once

#include <string>

#include "runtime/basic_string.h"
#include "store/occasion_record.h"
#include "store/record_grammar.h"

namespace tamborix {

// A field as it can be stored and read back as the same field: a double
// quote would end it early and byte 26 would end the data, so the quote
// becomes an apostrophe, byte 26 is dropped, and the field is cut to
// max_stored_field bytes.
BasicString storable_field(const BasicString& field);

// The bytes of the line for a record, fields made storable.
std::string encode_record_line(const OccasionRecord& record);

// Whether `bytes` are exactly encode_record_line(record), found without
// building the line.
bool is_record_line(std::string_view bytes, const OccasionRecord& record);

}  // namespace tamborix
