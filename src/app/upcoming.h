// The occasions of the coming days, for a look ahead across the end of the
// month and of the year.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/locale_text.h"
#include "exchange/month_day.h"
#include "store/file_table.h"
#include "store/occasion_record.h"

namespace tamborix {

inline constexpr int default_upcoming_days = 14;
inline constexpr int most_upcoming_days = 366;

struct UpcomingOccasion {
    OccasionRecord record;
    int days_away = 0;  // 0 today, 1 tomorrow
};

// The occasions that fall on today or one of the next days - 1 days, by the
// day they fall on, records of one day in the file's order. 29 February
// falls on 28 February in a year without it. A record whose date names no
// day of the calendar never falls.
std::vector<UpcomingOccasion> upcoming_occasions(const std::vector<OccasionRecord>& records,
                                                 CalendarDate today, int days);

// "today", "tomorrow", "in 5 days".
std::string days_away_text(int days_away);

// A number of days as a user types it: 1 to 366.
std::optional<int> parse_days(std::string_view typed);

// Today from a date string MM-DD-YYYY.
std::optional<CalendarDate> calendar_date_of(std::string_view date_string);

// The lines of the coming occasions from the occasion file.
std::string upcoming_list(FileTable& files, CalendarDate today, int days, const LocaleText& text);

}  // namespace tamborix
