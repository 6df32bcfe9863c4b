// Today's local date, and the calendar the program asks for it, which tests
// replace by a chosen date.
#pragma once

#include <chrono>

namespace tamborix {

// The local date at the moment, in the process's time zone; a moment the
// C library cannot place gives day 0 of January 1900, which is not ok().
std::chrono::year_month_day local_date_of(std::chrono::system_clock::time_point moment);

// Reads the calendar afresh on every call.
std::chrono::year_month_day system_date();

class Calendar {
  public:
    virtual ~Calendar() = default;
    // Today, read when asked.
    virtual std::chrono::year_month_day today() const = 0;
};

class SystemCalendar final : public Calendar {
  public:
    std::chrono::year_month_day today() const override { return system_date(); }
};

// Always the same day.
class FixedCalendar final : public Calendar {
  public:
    explicit FixedCalendar(std::chrono::year_month_day day) : m_day(day) {}
    std::chrono::year_month_day today() const override { return m_day; }

  private:
    std::chrono::year_month_day m_day;
};

}  // namespace tamborix
