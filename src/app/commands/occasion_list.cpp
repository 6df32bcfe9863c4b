/*
 * Reads the occasion file and turns its records into aligned lines of text. read_occasion_records
 * drives the scan: before each read it lets pass_over move the position on, then hands the record
 * it reads to its other callback. month_list takes records from both routes, those passed over and
 * those read, and sends them through one lambda that tests the month and appends the line.
 */
#include "app/commands/occasion_list.h"

#include <cstdio>

#include "app/occasions/occasion_day.h"
#include "app/occasions/occasion_files.h"

namespace tamborix {

namespace {

constexpr std::size_t date_width = 5;
constexpr std::size_t name_width = 32;
constexpr std::size_t when_width = 11;  // "in 366 days"

// Each stored byte is one character wide on the terminal.
void append_column(std::string& line, std::string_view field, std::size_t width,
                   const LocaleText& text) {
    text.append_shown(field, line);
    // Padding is counted in stored bytes, because a shown character may take several bytes in
    // UTF-8. "in 5 days" has 9, so 2 blanks fill it to 11. A longer field is not cut and pushes
    // the later columns right.
    if (field.size() < width) line.append(width - field.size(), ' ');
    line += "  ";
}

}  // namespace

std::string format_occasion_line(const OccasionRecord& record, bool today, const LocaleText& text,
                                 std::string_view when) {
    std::string line;
    append_occasion_line(line, record, today, text, when);
    return line;
}

void append_occasion_line(std::string& lines, const OccasionRecord& record, bool today,
                          const LocaleText& text, std::string_view when) {
    // Trimming the trailing blanks goes back no further than this, so lines already in the string
    // stay as they are.
    const std::size_t start = lines.size();
    lines += today ? "* " : "  ";
    append_column(lines, record.date.bytes(), date_width, text);
    // An empty `when` leaves the column out altogether instead of padding it.
    if (!when.empty()) append_column(lines, when, when_width, text);
    append_column(lines, record.name.bytes(), name_width, text);
    text.append_shown(record.occasion.bytes(), lines);
    while (lines.size() > start && lines.back() == ' ') lines.pop_back();
    lines += '\n';
}

void read_occasion_records(FileTable& files,
                           const std::function<void(FileTable&, int number)>& pass_over,
                           const std::function<void(const OccasionRecord&)>& each) {
    if (!files.file_exists(occasion_file_name)) return;
    files.open_file(1, occasion_file_name, FileMode::Input);
    OccasionRecord record;  // its strings serve every record
    for (;;) {
        // Passing over comes before the test for the end, since it may use up the last records;
        // reading straight after it would then run past the end.
        pass_over(files, 1);
        if (files.at_end_of_file(1)) break;
        files.read_record_into(1, record);
        each(record);
    }
    files.close_all_files();
}

std::optional<int> parse_number_in(std::string_view typed, int least, int most) {
    // The limit on length also keeps the sum below from overflowing: for a most of 366 no more
    // than 3 digits get through, so number stays at 999 or less. For a month "05" is taken and
    // "005" refused.
    if (typed.empty() || typed.size() > std::to_string(most).size()) return std::nullopt;
    int number = 0;
    for (const char c : typed) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < least || number > most) return std::nullopt;
    return number;
}

std::optional<int> parse_month(std::string_view typed) {
    return parse_number_in(typed, 1, 12);
}

std::string month_list(FileTable& files, std::chrono::month month,
                       std::chrono::year_month_day today, const LocaleText& text) {
    const BasicString reference = month_field_of(month);
    const bool this_month = month == today.month();
    std::string lines;
    const auto add = [&](const OccasionRecord& record) {
        // The month is tested here for both routes, so a record the scan stops at is still dropped
        // when it belongs to another month.
        if (!in_month(record.date, reference)) return;
        // Only the current month's list can have a marked line; for other months falls_today is
        // not asked.
        append_occasion_line(lines, record, this_month && falls_today(record.date, today), text);
    };
    // The month's records in the written form come as their lines, without a
    // stop of the scan for each.
    OccasionRecord written_record;
    read_occasion_records(
        files,
        [&](FileTable& table, int number) {
            // written_record is refilled on each call, so add must copy what it needs into lines
            // before it returns, as it does.
            table.pass_records_outside_month(number, reference, [&](const WrittenRecord& written) {
                fields_of_written_record(written, written_record);
                add(written_record);
            });
        },
        add);
    return lines;
}

}  // namespace tamborix
