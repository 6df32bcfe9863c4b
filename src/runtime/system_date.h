// Today's local date as the ten characters MM-DD-YYYY, and the calendar the
// program asks for it, which tests replace by a chosen date.
#pragma once

#include <chrono>

#include "runtime/basic_string.h"

namespace tamborix {

BasicString format_date_string(int year, int month, int day);

// The local date at the moment, in the process's time zone.
BasicString local_date_string(std::chrono::system_clock::time_point moment);

// Reads the calendar afresh on every call.
BasicString system_date_string();

class Calendar {
  public:
    virtual ~Calendar() = default;
    // MM-DD-YYYY, read when asked.
    virtual BasicString date_string() const = 0;
};

class SystemCalendar final : public Calendar {
  public:
    BasicString date_string() const override { return system_date_string(); }
};

// Always the same day.
class FixedCalendar final : public Calendar {
  public:
    FixedCalendar(int year, int month, int day) : m_date(format_date_string(year, month, day)) {}
    BasicString date_string() const override { return m_date; }

  private:
    BasicString m_date;
};

}  // namespace tamborix
