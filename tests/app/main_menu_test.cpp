// The main menu under a listing and the idle count-up.
#include <chrono>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

using MainMenu = AppTest;
using SteadyClock = std::chrono::steady_clock;

TEST_F(MainMenu, MenuLineAndCountUpUnderAnEmptyListingAndOtherKeysAreIgnored) {
    write_occasions("");
    start();

    ASSERT_TRUE(wait_for(8, 1, menu_text));
    EXPECT_EQ(row(8), padded(menu_text));
    expect_colour(8, 1, menu_text.size(), 15, false);

    ASSERT_TRUE(wait_for_count(11, 1));
    EXPECT_EQ(text(11, 1, 55), padded(count_up_text, 20).substr(0, 55));
    expect_colour(11, 20, count_up_text.size(), 4, false);
    // The count: a blank, the digits, a blank.
    const int count = *count_on(11);
    const std::string digits = std::to_string(count);
    EXPECT_EQ(text(11, 56, digits.size() + 2), " " + digits + " ");
    expect_colour(11, 57, digits.size(), 15, false);

    // A key that is no choice is taken and the count goes on.
    session().send("x");
    ASSERT_TRUE(wait_for_count(11, count + 5));
    EXPECT_EQ(row(1), listing_heading()[0]);
    EXPECT_EQ(row(8), padded(menu_text));
}

TEST_F(MainMenu, EscapeEndsWithStatusZeroOnceTheQueuedBeepsHaveSounded) {
    write_occasions("");
    start();

    // From count 33 on, 32 beeps wait in the queue: over three seconds.
    ASSERT_TRUE(wait_for_count(11, 40));
    const auto pressed = SteadyClock::now();
    session().press(Key::Escape);
    EXPECT_EQ(session().wait_for_exit(30s), 0);
    EXPECT_GE(SteadyClock::now() - pressed, 1s);
    // The screen is left as it was.
    EXPECT_EQ(row(8), padded(menu_text));
    EXPECT_TRUE(shows(11, 20, count_up_text));
}

TEST_F(MainMenu, LeftAloneTheCountReaches200AndTheProgramEnds) {
    start();
    const auto started = SteadyClock::now();

    EXPECT_EQ(session().wait_for_exit(120s), 0);
    EXPECT_EQ(count_on(11), 200);
    // 200 beeps of two ticks each.
    EXPECT_GE(SteadyClock::now() - started, 20s);
}

}  // namespace
}  // namespace tamborix::app_test
