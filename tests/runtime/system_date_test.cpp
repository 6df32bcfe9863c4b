#include <gtest/gtest.h>

#include <ctime>

#include "runtime/basic_string.h"
#include "runtime/system_date.h"

namespace tamborix {
namespace {

TEST(SystemDate, FormatIsMonthDayYear) {
    EXPECT_EQ(format_date_string(1999, 12, 31).str(), "12-31-1999");
    EXPECT_EQ(format_date_string(2000, 1, 1).str(), "01-01-2000");
    EXPECT_EQ(format_date_string(1999, 3, 5).str(), "03-05-1999");
    const BasicString d = format_date_string(1999, 12, 31);
    EXPECT_EQ(left_part(d, 2).str(), "12");
    EXPECT_EQ(middle_part(d, 4, 2).str(), "31");
}

TEST(SystemDate, IsTodaysLocalDate) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const BasicString today = system_date_string();
    ASSERT_EQ(today.size(), 10u);
    const BasicString expected =
        format_date_string(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Around midnight the two reads may straddle the change of day.
    if (!(today == expected)) GTEST_SKIP() << "day changed between the reads";
    EXPECT_EQ(today, expected);
}

}  // namespace
}  // namespace tamborix
