// When a foreground tune may return, for the last tone in each of its parts.
#include "sound/tone_schedule.h"

#include <gtest/gtest.h>

namespace tamborix {
namespace {

struct ReturnCase {
    std::int64_t now;
    std::optional<std::int64_t> unit;  // empty: return at once
};

TEST(ToneSchedule, ForegroundReturnInEachPartOfTheLastTone) {
    // One tone on units 10..110 sounding, 110..160 silent.
    ToneSchedule schedule;
    schedule.append({1000, 100, 50}, 0, 10);
    const ReturnCase cases[] = {
        {0, 100},
        {9, 100},  // not taken yet: waits into its last 10 units
        {10, 100},
        {99, 100},
        {100, std::nullopt},
        {109, std::nullopt},  // last 10 sounding units
        {110, 150},
        {149, 150},  // silent time begun: its last 10 units
        {150, std::nullopt},
        {159, std::nullopt},
        {160, std::nullopt},  // ended
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(schedule.foreground_return(c.now, 10), c.unit);
    }
}

TEST(ToneSchedule, ShortLastToneMustStillBeTaken) {
    ToneSchedule schedule;
    schedule.append({1000, 40, 0}, 0, 0);
    schedule.append({1000, 5, 3}, 0, 0);  // 40..45 sounding, 45..48 silent
    EXPECT_EQ(schedule.foreground_return(0, 10), 40);
    EXPECT_EQ(schedule.foreground_return(40, 10), std::nullopt);
    EXPECT_EQ(schedule.foreground_return(46, 10), std::nullopt);
}

TEST(ToneSchedule, WaitingCountsHeldAndUntakenTones) {
    ToneSchedule schedule;
    for (int i = 0; i < 3; ++i) schedule.append({1000, 10, 0}, 0, 0);
    EXPECT_EQ(schedule.waiting(0), 2u);
    EXPECT_EQ(schedule.next_take(0), 10);
    EXPECT_EQ(schedule.waiting(10), 1u);
    schedule.silence(15);
    EXPECT_FALSE(schedule.running(15));
    EXPECT_EQ(schedule.waiting(15), 1u);
    EXPECT_EQ(schedule.end(15), std::nullopt);
    const auto started = schedule.append({2000, 4, 1}, 15, 16);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].start, 16);
    EXPECT_EQ(started[0].tone.divisor, 1000);
    EXPECT_EQ(started[1].start, 26);
    EXPECT_EQ(schedule.end(16), 31);
}

}  // namespace
}  // namespace tamborix
