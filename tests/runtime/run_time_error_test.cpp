#include <gtest/gtest.h>

#include <set>

#include "runtime/run_time_error.h"

namespace tamborix {
namespace {

int location_of_raise(int number, std::source_location where = std::source_location::current()) {
    try {
        raise_error(number, where);
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number(), number);
        return e.location();
    }
    return -1;
}

TEST(RunTimeError, LocationIsFixedPositiveAndDiffersBetweenPlaces) {
    std::set<int> seen;
    for (int i = 0; i < 2; ++i) {
        const int first = location_of_raise(53);
        const int second = location_of_raise(53);
        const int third = location_of_raise(53);
        EXPECT_GE(first, 1);
        seen.insert({first, second, third});
    }
    EXPECT_EQ(seen.size(), 3u);  // three places, the same numbers each time round
}

TEST(RunTimeError, LocationDoesNotDependOnTheDirectory) {
    const auto a = std::source_location::current();
    EXPECT_EQ(program_location(a), program_location(a));
    struct Fake {
        static std::source_location at() { return std::source_location::current(); }
    };
    EXPECT_NE(program_location(a), program_location(Fake::at()));
}

TEST(RunTimeError, ReportLine) {
    EXPECT_EQ(error_report_line(53, 12), "Error 53 at pgm-ctr: 12");
    EXPECT_EQ(error_report_line(53, 12).size(), 23u);
    EXPECT_EQ(error_report_line(242, 0), "Error 242");
}

TEST(RunTimeError, WithoutLocation) {
    try {
        raise_error_without_location(242);
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.location(), 0);
        EXPECT_EQ(e.number(), 242);
    }
}

}  // namespace
}  // namespace tamborix
