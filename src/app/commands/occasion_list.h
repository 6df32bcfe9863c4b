// The occasions of a month as lines of text for standard output, for login
// scripts, status bars and mail: no terminal, no sound.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands/locale_text.h"
#include "runtime/basic_string.h"
#include "store/file_table.h"
#include "store/occasion_record.h"

namespace tamborix {

// One occasion as a line ending in '\n': '*' for today's or a blank, then the
// date, the name and the occasion in columns; a `when` ("in 5 days") has a
// column of its own after the date.
std::string format_occasion_line(const OccasionRecord& record, bool today, const LocaleText& text,
                                 std::string_view when = {});
// The same, appended to `lines`.
void append_occasion_line(std::string& lines, const OccasionRecord& record, bool today,
                          const LocaleText& text, std::string_view when = {});

// Calls `each` with the records of the occasion file in the current
// directory that `pass_over` does not pass over, in the file's order; a
// missing file has none, and a file that cannot be read raises its run-time
// error. Before each record is read, `pass_over` may move the file's reading
// on past records of no interest (open under the number it is given)
// without building their fields. The record given to `each` is reused for
// the next.
void read_occasion_records(FileTable& files,
                           const std::function<void(FileTable&, int number)>& pass_over,
                           const std::function<void(const OccasionRecord&)>& each);

// A whole number from least to most as a user types it: digits only, no
// more of them than `most` has (so one leading zero for a month).
std::optional<int> parse_number_in(std::string_view typed, int least, int most);

// A month as a user types it: 1 to 12, a leading zero allowed.
std::optional<int> parse_month(std::string_view typed);

// The lines of the month's occasions, today's marked.
std::string month_list(FileTable& files, std::chrono::month month,
                       std::chrono::year_month_day today, const LocaleText& text);

}  // namespace tamborix
