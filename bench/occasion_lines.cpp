/*
 * Builds each record line purely from its arguments, so a line asked for alone equals the same
 * line inside a whole text or file. occasion_line composes one line with its quotes and CR LF;
 * occasion_lines joins such lines in memory, while both file writers hand write_lines a function
 * from index to line and let it write in batches. The year variant starts from a January line and
 * overwrites its date, so it relies on that line's layout.
 */
#include "occasion_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace tamborix::bench {

namespace {

constexpr std::array<const char*, 4> occasions = {"BIRTHDAY", "ANNIVERSARY", "NAME DAY", "NONE"};

// A fixed, well-mixed number for each line, so that every run writes the
// same file.
std::uint64_t mixed(std::uint64_t index) {
    std::uint64_t x = index * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Letters and blanks of the given length, starting with `start`.
std::string text_of_length(std::string start, std::size_t length, std::uint64_t mix) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ  ";
    // A start longer than the length is cut: "NAME 12345 " at length 5 becomes "NAME ", so a short
    // name can lose its index.
    start.resize(std::min(start.size(), length));
    while (start.size() < length) {
        start.push_back(letters[mix % (sizeof letters - 1)]);
        mix = mix / 7 + 0x9e37;
    }
    return start;
}

}  // namespace

const char* label_of(FieldLengths lengths) {
    return lengths == FieldLengths::Short ? "short fields" : "realistic fields";
}

std::string occasion_line(std::size_t index, std::size_t records, int month, FieldLengths lengths) {
    const int day = static_cast<int>(index % 28) + 1;
    char date[8];
    std::snprintf(date, sizeof date, "%02d/%02d", month, day);
    std::string name = "NAME " + std::to_string(index);
    std::string occasion = occasions[index % occasions.size()];
    if (lengths == FieldLengths::Realistic) {
        const std::uint64_t mix = mixed(index);
        name = text_of_length(name + " ", 5 + mix % 36, mix >> 8);
        occasion = text_of_length("", 4 + (mix >> 16) % 27, mix >> 24);
    }
    // Set last, so it replaces the short and the realistic name alike; 10 records put it at index
    // 5, a single record at index 0.
    if (index == records / 2) name = deleted_name;
    return "\"" + name + "\",\"" + date + "\",\"" + occasion + "\"\r\n";
}

std::string occasion_lines(std::size_t records, int month, FieldLengths lengths) {
    std::string lines;
    for (std::size_t i = 0; i < records; ++i) lines += occasion_line(i, records, month, lengths);
    return lines;
}

namespace {

template <typename Line>
bool write_lines(const std::string& path, std::size_t records, Line line) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    constexpr std::size_t batch = 10000;
    for (std::size_t first = 0; first < records && out; first += batch) {
        std::string lines;
        for (std::size_t i = first; i < records && i < first + batch; ++i) lines += line(i);
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    }
    // Closing flushes what is still buffered, so the stream is tested only afterwards and a
    // failure in that last write is reported too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool write_occasion_file(const std::string& path, std::size_t records, int month,
                         FieldLengths lengths) {
    return write_lines(path, records,
                       [&](std::size_t i) { return occasion_line(i, records, month, lengths); });
}

std::string year_occasion_line(std::size_t index, std::size_t records) {
    static constexpr std::array<int, 12> month_days = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
    std::string line = occasion_line(index, records, 1, FieldLengths::Realistic);
    int day = static_cast<int>(mixed(index ^ 0x5bd1e995ULL) % 365);
    int month = 0;
    // Takes off whole months until the rest fits: day 59 less 31 and 28 leaves 0 in month 2,
    // written 03/01. The highest day, 364, stops at 12/31, so the index stays inside the table.
    while (day >= month_days[static_cast<std::size_t>(month)])
        day -= month_days[static_cast<std::size_t>(month++)];
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d", month + 1, day + 1);
    // The one-month line's date, "01/DD", is replaced in place.
    line.replace(line.find("\",\"01/") + 3, 5, date);
    return line;
}

bool write_year_occasion_file(const std::string& path, std::size_t records) {
    return write_lines(path, records,
                       [&](std::size_t i) { return year_occasion_line(i, records); });
}

}  // namespace tamborix::bench
