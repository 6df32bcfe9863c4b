// Which records a listing shows and which of them it highlights. A record's
// date is text as it was typed: its characters 1 and 2 are compared with the
// month listed, its last two with the day.
#pragma once

#include <chrono>
#include <variant>

#include "runtime/basic_string.h"

namespace tamborix {

// What a listing is of: today's month, today's records highlighted, or what
// the user typed at the month prompt, whose characters 1 and 2 name the
// month and 4 and 5 the day to highlight.
using ListingReference = std::variant<std::chrono::year_month_day, BasicString>;

// The first two characters of the dates of a month: "01" to "12".
BasicString month_field_of(std::chrono::month month);

// The first two characters of the dates the listing shows.
BasicString listed_month(const ListingReference& reference);

// The record's first two date characters are the reference's.
bool in_month(const BasicString& record_date, const BasicString& reference);

// The record's last two date characters are the reference's characters 4
// and 5.
bool on_day(const BasicString& record_date, const BasicString& reference);

// A record of today's month is today's when its last two characters are the
// day it falls on this year: today's day, and on 28 February of a year
// without 29 February also the 29th, so that such an occasion is announced
// in that year too.
bool falls_today(const BasicString& record_date, std::chrono::year_month_day today);

// Whether a record of the listed month is highlighted: today's records, or
// exactly the typed day.
bool highlighted(const BasicString& record_date, const ListingReference& reference);

}  // namespace tamborix
