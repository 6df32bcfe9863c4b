/*
 * Finds which records fall within a run of days that starts today and gives them back day by day,
 * either as copied records or as finished text lines. Both routes ask one UpcomingWindow how many
 * days away a date falls and put the result in a bucket for that day, so reading the buckets in
 * turn gives day order. Smaller helpers check typed day counts and date strings and put a distance
 * into words.
 */
#include "app/upcoming.h"

#include <array>
#include <string>
#include <vector>

#include "app/occasion_list.h"

namespace tamborix {

// Steps through the window's days and sets bit n of m_months for each month n it touches. With 14
// days from 20 December the last day is 2 January, so bits 12 and 1 are set.
UpcomingWindow::UpcomingWindow(CalendarDate today, int days)
    : m_today(today), m_first(day_number(today)), m_days(days) {
    // 29 February falls on 28 February, in February too; every month of
    // the window's days.
    CalendarDate day = today;
    for (int i = 0; i < days; ++i) {
        m_months |= static_cast<std::uint16_t>(1u << day.month);
        if (m_months == 0x1FFE) break;  // all twelve
        // The year has to move along with the month, because the length of a later February
        // depends on it.
        if (++day.day > days_in_month(day.year, day.month)) {
            day.day = 1;
            if (++day.month > 12) {
                day.month = 1;
                ++day.year;
            }
        }
    }
}

std::vector<UpcomingOccasion> upcoming_occasions(const std::vector<OccasionRecord>& records,
                                                 CalendarDate today, int days) {
    const UpcomingWindow window(today, days);
    // The buckets point into records, and a record is copied only when coming is filled. The index
    // is not checked, so away must stay within 0 to days - 1.
    std::vector<std::vector<const OccasionRecord*>> by_day(static_cast<std::size_t>(days));
    for (const OccasionRecord& record : records)
        window.falls(record.date.bytes(), [&](int away) { by_day[away].push_back(&record); });
    std::vector<UpcomingOccasion> coming;
    for (int away = 0; away < days; ++away)
        for (const OccasionRecord* record : by_day[away]) coming.push_back({*record, away});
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
    // Gives -1 for a non-digit, which the range checks below then reject along with real
    // out-of-range values.
    const auto digits = [&](std::size_t at, std::size_t n) {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            value = value * 10 + (s[i] - '0');
        }
        return value;
    };
    // The length is checked first, so that every fixed position read after it exists.
    if (s.size() != 10 || s[2] != '-' || s[5] != '-') return std::nullopt;
    const CalendarDate date{digits(6, 4), digits(0, 2), digits(3, 2)};
    // The month is proved to be 1 to 12 before days_in_month is asked. "02-29-2023" fails here, as
    // that February has 28 days.
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > days_in_month(date.year, date.month))
        return std::nullopt;
    return date;
}

std::string upcoming_list(FileTable& files, CalendarDate today, int days, const LocaleText& text,
                          const NoDayRecord& no_day) {
    // Each day's lines apart, in the file's order, so that the memory is
    // that of what is printed, and nothing is sorted.
    const UpcomingWindow window(today, days);
    std::vector<std::string> by_day(static_cast<std::size_t>(days));
    // The pass stops at every record dated no day, in any month, to name it.
    std::array<std::uint8_t, 13> longest{};
    // Indexed by month number, so entry 0 stays unused. The leap year gives February 29 days,
    // which keeps 02-29 a real day whatever year today is in.
    for (int month = 1; month <= 12; ++month)
        longest[static_cast<std::size_t>(month)] =
            static_cast<std::uint8_t>(days_in_month(2000, month));  // a leap year
    read_occasion_records(
        files,
        [&](FileTable& table, int number) {
            table.pass_days_outside_months(number, window.months(), longest);
        },
        [&](const OccasionRecord& record) {
            // A record reported here goes no further. Without a no_day callback it passes on to
            // the window like the others.
            if (no_day && !month_day_of(record.date.bytes())) {
                no_day(record);
                return;
            }
            window.falls(record.date.bytes(), [&](int away) {
                by_day[away] += format_occasion_line(record, away == 0, text, days_away_text(away));
            });
        });
    std::string lines;
    for (const std::string& day : by_day) lines += day;
    return lines;
}

}  // namespace tamborix
