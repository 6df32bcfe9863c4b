// Which records a listing shows and which of them it highlights. A reference
// text names the month in its characters 1 and 2 and the day in 4 and 5:
// today as MM-DD-YYYY, or what the user typed at the month prompt.
#pragma once

#include "runtime/basic_string.h"

namespace tamborix {

// The record's first two date characters are the reference's month.
bool in_month(const BasicString& record_date, const BasicString& reference);

// The record's last two date characters are the reference's day.
bool on_day(const BasicString& record_date, const BasicString& reference);

// A record of today's month is today's when its day is today's, and also,
// on 28 February of a year without 29 February, when it is dated the 29th:
// otherwise such an occasion would never be announced in that year.
bool falls_today(const BasicString& record_date, const BasicString& today);

}  // namespace tamborix
