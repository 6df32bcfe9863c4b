// Passing over the records a listing does not show without building their
// fields. A record in the form the program writes it,
//   "name","date","occasion" CR LF
// with each field at most 254 bytes long and free of double quotes, reads
// back as exactly the bytes between its quotes; for such a record the month
// can be told from the raw bytes. Every other form is left to the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tamborix {

// Whether `date` begins with `month`: its first two bytes, or the whole
// date when it is shorter, equal `month`. Compared byte by byte, as a call
// out for one or two bytes costs more than the rest of the record's test.
inline bool is_month(std::string_view date, std::string_view month) {
    switch (month.size()) {
        case 0:
            return date.empty();
        case 1:
            return date.size() == 1 && date[0] == month[0];
        case 2:
            return date.size() >= 2 && date[0] == month[0] && date[1] == month[1];
        default:
            return false;
    }
}

// From offset `from` in `data`, passes over records in the written form
// whose date does not begin with `month` (the date's first two bytes, or
// the whole date when it is shorter, equal to `month`). Returns the offset
// of the first record not passed: one of the month, one in another form, or
// one whose line end is not followed by a byte of `data` or the end of data.
// `data` holds no byte 26; `ends_data` says that the end of data follows it
// (a byte 26, or the file's end), rather than bytes not yet seen.
std::size_t pass_records_outside_month(std::string_view data, bool ends_data, std::size_t from,
                                       std::string_view month);

// Months 1 to 12 as bits: bit m stands for month m.
using MonthSet = std::uint16_t;
inline constexpr MonthSet month_bit(int month) {
    return static_cast<MonthSet>(1u << month);
}

// The same for records whose date's first two bytes are not the two digits
// of a month in `months` ("01" to "12"): a look ahead over several months
// passes every record that cannot fall in them.
std::size_t pass_records_outside_months(std::string_view data, bool ends_data, std::size_t from,
                                        MonthSet months);

// The same, passing only records dated a day of the calendar ("MM/DD", 29
// February included). A record dated no day stops the pass wherever its
// month is, so that it is read and can be named.
std::size_t pass_days_outside_months(std::string_view data, bool ends_data, std::size_t from,
                                     MonthSet months);

}  // namespace tamborix
