#include "exchange/imported_occasion.h"

#include "exchange/transliteration.h"
#include "store/record_line.h"

namespace tamborix {

BasicString entered_field(std::string_view cp437) {
    const std::size_t start = cp437.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) return {};
    // Trailing blanks too: nothing shows them, and calendar readers drop them.
    cp437 = cp437.substr(0, cp437.find_last_not_of(" \t\n") + 1);
    // Cut first: no storable field is longer, and the text may be far longer
    // than any string the program holds.
    return storable_field(BasicString(cp437.substr(start, max_stored_field)));
}

BasicString imported_field(std::string_view utf8) {
    return entered_field(transliterated_cp437(utf8));
}

OccasionRecord entered_record(const OccasionRecord& record) {
    return {entered_field(record.name.bytes()), entered_field(record.date.bytes()),
            entered_field(record.occasion.bytes())};
}

}  // namespace tamborix
