#include "store/month_scan.h"

#include <algorithm>
#include <cstring>

namespace tamborix {

namespace {

constexpr std::size_t longest_passed_field = 254;

// The closing quote of a quoted field whose bytes start at `field`, when it
// comes within the longest field passed and before `end`.
const char* closing_quote(const char* field, const char* end) {
    const auto room = std::min(static_cast<std::size_t>(end - field), longest_passed_field + 1);
    return static_cast<const char*>(std::memchr(field, '"', room));
}

// Whether `quote`, a closing quote, is followed by the two bytes a and b.
bool followed_by(const char* quote, const char* end, char a, char b) {
    return end - quote >= 3 && quote[1] == a && quote[2] == b;
}

}  // namespace

std::size_t pass_records_outside_month(std::string_view data, bool ends_data, std::size_t from,
                                       std::string_view month) {
    const char* const begin = data.data();
    const char* const end = begin + data.size();
    const char* record = begin + from;
    while (record < end && *record == '"') {
        const char* const name_end = closing_quote(record + 1, end);
        if (name_end == nullptr || !followed_by(name_end, end, ',', '"')) break;
        const char* const date = name_end + 3;
        const char* const date_end = closing_quote(date, end);
        if (date_end == nullptr || !followed_by(date_end, end, ',', '"')) break;
        const char* const occasion_end = closing_quote(date_end + 3, end);
        if (occasion_end == nullptr || !followed_by(occasion_end, end, '\r', '\n')) break;
        // More line feeds would belong to this line end, and bytes not seen
        // yet might be such line feeds: the reader takes those lines.
        const char* const next = occasion_end + 3;
        if (next == end ? !ends_data : *next == '\n') break;
        const std::size_t date_length = static_cast<std::size_t>(date_end - date);
        if (std::string_view(date, std::min<std::size_t>(date_length, 2)) == month) break;
        record = next;
    }
    return static_cast<std::size_t>(record - begin);
}

}  // namespace tamborix
