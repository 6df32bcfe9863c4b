#include "app/upcoming.h"

#include <algorithm>

#include "app/occasion_list.h"

namespace tamborix {

std::vector<UpcomingOccasion> upcoming_occasions(const std::vector<OccasionRecord>& records,
                                                 CalendarDate today, int days) {
    const long first = day_number(today);
    std::vector<UpcomingOccasion> coming;
    for (const OccasionRecord& record : records) {
        const auto day = month_day_of(record.date.bytes());
        if (!day) continue;
        // At most 366 days reach into the next year, never beyond it; a
        // record may fall twice, on the first day and a year later.
        for (const int year : {today.year, today.year + 1}) {
            const long away = day_number(occurrence_in(year, *day)) - first;
            if (away >= 0 && away < days) coming.push_back({record, static_cast<int>(away)});
        }
    }
    std::stable_sort(coming.begin(), coming.end(),
                     [](const auto& a, const auto& b) { return a.days_away < b.days_away; });
    return coming;
}

std::string days_away_text(int days_away) {
    if (days_away == 0) return "today";
    if (days_away == 1) return "tomorrow";
    return "in " + std::to_string(days_away) + " days";
}

std::optional<int> parse_days(std::string_view typed) {
    return parse_number_in(typed, 1, most_upcoming_days);
}

std::optional<CalendarDate> calendar_date_of(std::string_view s) {
    const auto digits = [&](std::size_t at, std::size_t n) {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            value = value * 10 + (s[i] - '0');
        }
        return value;
    };
    if (s.size() != 10 || s[2] != '-' || s[5] != '-') return std::nullopt;
    const CalendarDate date{digits(6, 4), digits(0, 2), digits(3, 2)};
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > days_in_month(date.year, date.month))
        return std::nullopt;
    return date;
}

std::string upcoming_list(FileTable& files, CalendarDate today, int days, const LocaleText& text) {
    const std::vector<OccasionRecord> records = occasion_records(files);
    std::string lines;
    for (const UpcomingOccasion& coming : upcoming_occasions(records, today, days))
        lines += format_occasion_line(coming.record, coming.days_away == 0, text,
                                      days_away_text(coming.days_away));
    return lines;
}

}  // namespace tamborix
