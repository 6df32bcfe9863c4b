// The occasions of the coming days, for a look ahead across the end of the
// month and of the year.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/locale_text.h"
#include "runtime/civil_date.h"
#include "store/file_table.h"
#include "store/occasion_record.h"

namespace tamborix {

inline constexpr int default_upcoming_days = 14;
inline constexpr int most_upcoming_days = 366;

struct UpcomingOccasion {
    OccasionRecord record;
    int days_away = 0;  // 0 today, 1 tomorrow
};

// Today and the next days - 1 days. 29 February falls on 28 February in a
// year without it. A date that names no day of the calendar never falls.
class UpcomingWindow {
  public:
    UpcomingWindow(std::chrono::year_month_day today, int days);
    int days() const { return m_days; }
    // The months the window's days are in, bit m for month m: a record
    // dated in none of them cannot fall.
    std::uint16_t months() const { return m_months; }
    // Calls `each` with how many days away the date falls, for each time
    // it falls in the window: at most 366 days reach into the next year,
    // never beyond it, so a date falls at most twice, on the first day and
    // a year later.
    template <class Each>
    void falls(std::string_view date, Each&& each) const {
        const auto day = month_day_of(date);
        if (!day) return;
        for (const std::chrono::year year :
             {m_today.year(), m_today.year() + std::chrono::years{1}}) {
            const auto away = (std::chrono::sys_days{occurrence_in(year, *day)} - m_first).count();
            if (away >= 0 && away < m_days) each(static_cast<int>(away));
        }
    }

  private:
    std::chrono::year_month_day m_today;
    std::chrono::sys_days m_first;
    int m_days;
    std::uint16_t m_months = 0;
};

// The occasions that fall in the window, by the day they fall on, records
// of one day in the file's order.
std::vector<UpcomingOccasion> upcoming_occasions(const std::vector<OccasionRecord>& records,
                                                 std::chrono::year_month_day today, int days);

// "today", "tomorrow", "in 5 days".
std::string days_away_text(int days_away);

// A number of days as a user types it: 1 to 366.
std::optional<int> parse_days(std::string_view typed);

// Called with each record whose date names no day of the calendar, which
// never falls.
using NoDayRecord = std::function<void(const OccasionRecord&)>;

// The lines of the coming occasions from the occasion file.
std::string upcoming_list(FileTable& files, std::chrono::year_month_day today, int days,
                          const LocaleText& text, const NoDayRecord& no_day);

}  // namespace tamborix
