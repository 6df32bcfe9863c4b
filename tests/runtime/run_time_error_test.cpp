/*
 * Checks that a raised error carries its number, a location and an optional detail, and how these
 * turn into the report line and the notice line. Locations come from std::source_location,
 * captured where a helper is called or made by small functions that use #line to pose as other
 * files. A location must tell places apart yet stay the same when the source is compiled in
 * another directory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "runtime/run_time_error.h"

namespace tamborix {
namespace {

using ::testing::AllOf;
using ::testing::Ge;
using ::testing::Property;
using ::testing::Throws;

// The default argument is evaluated at each call, so the location belongs to the calling line in
// the test, not to the raise_error call below.
int location_of_raise(int number, std::source_location where = std::source_location::current()) {
    try {
        raise_error(number, where);
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number(), number);
        return e.location();
    }
    ADD_FAILURE() << "nothing was raised";
    return -1;
}

TEST(RunTimeError, LocationIsFixedPositiveAndDiffersBetweenPlaces) {
    std::set<int> seen;
    // The second round repeats the same three calls; a location that varied from run to run would
    // make the set grow past three.
    for (int i = 0; i < 2; ++i) {
        const int first = location_of_raise(53);
        const int second = location_of_raise(53);
        const int third = location_of_raise(53);
        EXPECT_GE(first, 1);
        seen.insert({first, second, third});
    }
    EXPECT_EQ(seen.size(), 3u);  // three places, the same numbers each time round
}

// The same place of the same file as compiled in two checkouts in different
// directories, and a place of another file (defined at the end of this file,
// since they rename it).
std::source_location place_in_one_checkout();
std::source_location place_in_another_checkout();
std::source_location place_in_another_file();
std::source_location place_without_directory();

TEST(RunTimeError, LocationDoesNotDependOnTheDirectory) {
    const auto here = place_in_one_checkout();
    ASSERT_NE(std::string_view(here.file_name()), place_in_another_checkout().file_name());
    EXPECT_EQ(program_location(here), program_location(place_in_another_checkout()));
    EXPECT_EQ(program_location(here), program_location(place_without_directory()));
    EXPECT_NE(program_location(here), program_location(place_in_another_file()));
}

TEST(RunTimeError, ReportLine) {
    EXPECT_EQ(error_report_line(53, 12), "Error 53 at pgm-ctr: 12");
    EXPECT_EQ(error_report_line(53, 12).size(), 23u);
    // Location 0 stands for no known place, so the report drops the pgm-ctr part.
    EXPECT_EQ(error_report_line(242, 0), "Error 242");
}

TEST(RunTimeError, WithoutLocation) {
    EXPECT_THAT([] { raise_error_without_location(242); },
                Throws<RunTimeError>(AllOf(Property(&RunTimeError::location, 0),
                                           Property(&RunTimeError::number, 242))));
}

std::source_location place_in_one_checkout() {
#line 120 "/checkout-a/src/app/start_screen.cpp"
    return std::source_location::current();
}
std::source_location place_in_another_checkout() {
#line 120 "/builds/checkout-b/src/app/start_screen.cpp"
    return std::source_location::current();
}
// Line and column match the other three places, so only the file name can make this location
// differ.
std::source_location place_in_another_file() {
#line 120 "/checkout-a/src/app/main_menu.cpp"
    return std::source_location::current();
}
std::source_location place_without_directory() {
#line 120 "start_screen.cpp"
    return std::source_location::current();
}

TEST(RunTimeError, NoticeLineNamesWhatFailed) {
    struct Case {
        RunTimeError error;
        std::string line;
    };
    // These errors are built without a source place, so none follows the number, even with
    // location 12. Without a detail the text comes from the number, and 200 gets the generic
    // wording.
    const Case cases[] = {
        {RunTimeError(75, 12, "cannot append to TAMBORIX: Read-only file system"),
         "tamborix: cannot append to TAMBORIX: Read-only file system (error 75)"},
        {RunTimeError(5, 12), "tamborix: an argument outside its allowed range (error 5)"},
        {RunTimeError(53, 0), "tamborix: file not found (error 53)"},
        {RunTimeError(200, 7), "tamborix: run-time error 200 (error 200)"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_notice_line(c.error), c.line);
}

TEST(RunTimeError, DetailTravelsWithTheError) {
    EXPECT_THAT(
        [] { raise_error(61, "cannot write to TAMBORIX: No space left on device"); },
        Throws<RunTimeError>(AllOf(
            Property(&RunTimeError::number, 61), Property(&RunTimeError::location, Ge(1)),
            Property(&RunTimeError::detail, "cannot write to TAMBORIX: No space left on device"))));
}

}  // namespace
}  // namespace tamborix
