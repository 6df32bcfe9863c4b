// Whole rows of the program's screens as code page 437 bytes, 80 to a row,
// built from the texts and places the screens are known to use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamborix::test_support {

// A whole row of 80 cells: blanks with the text from the column on.
std::string padded(std::string_view text, int column = 1);
inline const std::string blank_row(80, ' ');

// Row `row` of a list of whole rows, counted from 1 as the screen counts.
inline const std::string& nth_row(const std::vector<std::string>& rows, int row) {
    return rows[static_cast<std::size_t>(row - 1)];
}
inline std::string& nth_row(std::vector<std::string>& rows, int row) {
    return rows[static_cast<std::size_t>(row - 1)];
}

// Rows 1 to 5 of a listing: the title line, the heading box, a blank row.
std::vector<std::string> listing_heading();
// A record's row of the listing: the name from column 4 with filler to 32
// characters in all, the date from column 32 over the end of it, filler to
// column 61, the occasion from column 62.
std::string listing_row(std::string_view name, std::string_view date, std::string_view occasion);

}  // namespace tamborix::test_support
