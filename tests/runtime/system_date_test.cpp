#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "runtime/basic_string.h"
#include "runtime/system_date.h"

namespace tamborix {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(SystemDate, FormatIsMonthDayYear) {
    EXPECT_EQ(format_date_string(1999, 12, 31).str(), "12-31-1999");
    EXPECT_EQ(format_date_string(2000, 1, 1).str(), "01-01-2000");
    EXPECT_EQ(format_date_string(1999, 3, 5).str(), "03-05-1999");
    const BasicString d = format_date_string(1999, 12, 31);
    EXPECT_EQ(left_part(d, 2).str(), "12");
    EXPECT_EQ(middle_part(d, 4, 2).str(), "31");
}

// Sets TZ for the test's life and puts the old value back.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> m_old;
};

struct LocalDateCase {
    const char* zone;  // POSIX form, so no zone database is needed
    sys_seconds moment;
    const char* expected;
};

TEST(SystemDate, IsTheLocalDateOfTheMoment) {
    const LocalDateCase cases[] = {
        {"UTC0", sys_days{2024y / February / 29} + 12h, "02-29-2024"},
        {"UTC0", sys_days{2026y / December / 31} + 23h + 59min, "12-31-2026"},
        {"UTC0", sys_days{2027y / January / 1}, "01-01-2027"},
        {"UTC0", sys_days{2025y / March / 1} + 8h, "03-01-2025"},
        {"UTC0", sys_days{2025y / October / 31} + 8h, "10-31-2025"},
        // West of Greenwich the local day is still the one before.
        {"EST5", sys_days{2027y / January / 1} + 3h, "12-31-2026"},
        {"EST5", sys_days{2024y / March / 1} + 4h, "02-29-2024"},
        // Far east it is already the next.
        {"<+14>-14", sys_days{2026y / December / 31} + 11h, "01-01-2027"},
        {"<+14>-14", sys_days{2024y / February / 28} + 12h, "02-29-2024"},
    };
    for (const auto& c : cases) {
        const TimeZone zone(c.zone);
        EXPECT_EQ(local_date_string(c.moment).str(), c.expected)
            << c.zone << " at " << c.moment.time_since_epoch().count() << " s";
    }
}

// The system calendar itself, read by a small program whose clock libfaketime
// pins to a chosen moment.
TEST(SystemDate, IsTodayOnAPinnedClock) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-02-29 12:00:00", "02-29-2024"},
        {"2026-12-31 23:59:00", "12-31-2026"},
        {"2027-01-01 00:01:00", "01-01-2027"},
        {"2025-06-30 10:00:00", "06-30-2025"},
    };
    for (const auto& [moment, expected] : cases) {
        const std::string command =
            std::string("TZ=UTC0 LD_PRELOAD=") + TAMBORIX_FAKETIME_LIBRARY + " FAKETIME='@" +
            moment + "' ASAN_OPTIONS=verify_asan_link_order=0 " + TAMBORIX_DATE_PROBE + " 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_NE(pipe, nullptr) << command;
        std::array<char, 64> buffer{};
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size() - 1, pipe.get());
        EXPECT_EQ(std::string(buffer.data(), n), expected) << command;
    }
}

}  // namespace
}  // namespace tamborix
