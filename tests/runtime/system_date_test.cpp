#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "runtime/system_date.h"

namespace tamborix {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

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
    year_month_day expected;
};

TEST(SystemDate, IsTheLocalDateOfTheMoment) {
    const LocalDateCase cases[] = {
        {"UTC0", sys_days{2024y / February / 29} + 12h, 2024y / February / 29},
        {"UTC0", sys_days{2026y / December / 31} + 23h + 59min, 2026y / December / 31},
        {"UTC0", sys_days{2027y / January / 1}, 2027y / January / 1},
        {"UTC0", sys_days{2025y / March / 1} + 8h, 2025y / March / 1},
        {"UTC0", sys_days{2025y / October / 31} + 8h, 2025y / October / 31},
        // West of Greenwich the local day is still the one before.
        {"EST5", sys_days{2027y / January / 1} + 3h, 2026y / December / 31},
        {"EST5", sys_days{2024y / March / 1} + 4h, 2024y / February / 29},
        // Far east it is already the next.
        {"<+14>-14", sys_days{2026y / December / 31} + 11h, 2027y / January / 1},
        {"<+14>-14", sys_days{2024y / February / 28} + 12h, 2024y / February / 29},
    };
    for (const auto& c : cases) {
        const TimeZone zone(c.zone);
        EXPECT_EQ(local_date_of(c.moment), c.expected)
            << c.zone << " at " << c.moment.time_since_epoch().count() << " s";
    }
}

// The system calendar itself, read by a small program whose clock libfaketime
// pins to a chosen moment.
TEST(SystemDate, IsTodayOnAPinnedClock) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-02-29 12:00:00", "2024-02-29"},
        {"2026-12-31 23:59:00", "2026-12-31"},
        {"2027-01-01 00:01:00", "2027-01-01"},
        {"2025-06-30 10:00:00", "2025-06-30"},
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
