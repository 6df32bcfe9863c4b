/*
 * Builds expected rows by overwriting parts of a blank row, so each text lands at a fixed place.
 * Columns count from 1 and string positions from 0.
 */
#include "support/screen_rows.h"

namespace tamborix::test_support {

std::string padded(std::string_view text, int column) {
    std::string row = blank_row;
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    // Text running past the edge makes the row longer, so it is cut back to 80.
    row.resize(80);
    return row;
}

std::vector<std::string> listing_heading() {
    std::string bars = blank_row;
    bars[0] = '\xBA';
    bars.replace(7, 4, "NAME");
    bars.replace(31, 4, "DATE");
    bars.replace(61, 8, "OCCASION");
    bars[78] = '\xBA';
    return {
        padded("SPECIAL DATE ANNOUNCEMENT ON FOLLOWING PERSON(S):"),
        padded("\xC9" + std::string(77, '\xCD') + "\xBB"),
        bars,
        padded("\xC8" + std::string(77, '\xCD') + "\xBC"),
        blank_row,
    };
}

std::string listing_row(std::string_view name, std::string_view date, std::string_view occasion) {
    std::string row = blank_row;
    const std::string filler(name.size() < 32 ? 32 - name.size() : 0, '\xC4');
    row.replace(3, name.size() + filler.size(), std::string(name) + filler);
    // A date of five characters and 25 fillers cover positions 31 to 60, right up to the occasion.
    row.replace(31, date.size() + 25, std::string(date) + std::string(25, '\xC4'));
    row.replace(61, occasion.size(), occasion);
    row.resize(80);
    return row;
}

}  // namespace tamborix::test_support
