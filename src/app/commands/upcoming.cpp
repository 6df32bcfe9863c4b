#include "app/commands/upcoming.h"

#include <string>
#include <vector>

#include "app/commands/occasion_list.h"

namespace tamborix {

UpcomingWindow::UpcomingWindow(std::chrono::year_month_day today, int days)
    : m_today(today), m_first(today), m_days(days) {
    // 29 February falls on 28 February, in February too; every month of
    // the window's days.
    for (int i = 0; i < days; ++i) {
        const std::chrono::year_month_day day{m_first + std::chrono::days{i}};
        m_months |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(day.month()));
        if (m_months == 0x1FFE) break;  // all twelve
    }
}

std::vector<UpcomingOccasion> upcoming_occasions(const std::vector<OccasionRecord>& records,
                                                 std::chrono::year_month_day today, int days) {
    const UpcomingWindow window(today, days);
    std::vector<std::vector<const OccasionRecord*>> by_day(static_cast<std::size_t>(days));
    for (const OccasionRecord& record : records)
        window.falls(record.date.bytes(),
                     [&](int away) { by_day[static_cast<std::size_t>(away)].push_back(&record); });
    std::vector<UpcomingOccasion> coming;
    for (int away = 0; away < days; ++away)
        for (const OccasionRecord* record : by_day[static_cast<std::size_t>(away)])
            coming.push_back({*record, away});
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

std::string upcoming_list(FileTable& files, std::chrono::year_month_day today, int days,
                          const LocaleText& text, const NoDayRecord& no_day) {
    // Each day's lines apart, in the file's order, so that the memory is
    // that of what is printed, and nothing is sorted.
    const UpcomingWindow window(today, days);
    std::vector<std::string> by_day(static_cast<std::size_t>(days));
    // The pass stops at every record dated no day, in any month, to name it.
    read_occasion_records(
        files,
        [&](FileTable& table, int number) {
            table.pass_days_outside_months(number, window.months());
        },
        [&](const OccasionRecord& record) {
            if (!month_day_of(record.date.bytes())) {
                no_day(record);
                return;
            }
            window.falls(record.date.bytes(), [&](int away) {
                append_occasion_line(by_day[static_cast<std::size_t>(away)], record, away == 0,
                                     text, days_away_text(away));
            });
        });
    std::string lines;
    for (const std::string& day : by_day) lines += day;
    return lines;
}

}  // namespace tamborix
