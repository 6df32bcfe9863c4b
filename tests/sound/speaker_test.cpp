// The speaker on a virtual clock: every wait and every sounded unit is
// checked exactly against the grid.
#include "sound/speaker.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "recording_output.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/termination.h"
#include "runtime/wait.h"
#include "sound/queued_tone.h"
#include "sound/sound_grid.h"
#include "support/run_time_errors.h"

namespace tamborix {
namespace {

using Timeline = std::vector<UnitSegment>;

using test_support::error_of;

// The expected times come from a grid with its origin at 0, so they match only while the speaker
// counts its units from the same origin.
class SpeakerTest : public ::testing::Test {
  protected:
    ClockTime at(std::int64_t unit) const { return grid.time_of(unit); }
    Timeline timeline() const { return output.units(grid); }
    void move_to(ClockTime t) { clock.sleep_until(t); }

    VirtualClock clock;
    SoundGrid grid{ClockTime{0}};
    RecordingOutput output;
    // Declared last because it uses the clock and the output: they are built before it and
    // destroyed after it.
    Speaker speaker{clock, &output};
};

// The six notes of the birthday tune at tempo 90, from unit `from` on.
Timeline birthday_tune(std::int64_t from) {
    // At tempo 90 a quarter is 388 units, an eighth 194 and a half 776. Each note sounds for seven
    // eighths of its time, so the first eighth sounds for 170 units and rests for 24. The last
    // note starts at 1552 and its time ends at 2328.
    const Timeline notes = {{0, 170, 638},    {194, 364, 638},   {388, 728, 677},
                            {776, 1116, 847}, {1164, 1504, 753}, {1552, 2231, 847}};
    Timeline shifted;
    for (const auto& n : notes) shifted.push_back({n.start + from, n.end + from, n.divisor});
    return shifted;
}

// The second tone is queued at time 0 as well and chains on at unit 32, where the first one ends.
TEST_F(SpeakerTest, RecordTonesFollowEachOtherWithoutGapAndReturnAtOnce) {
    speaker.sound_tone(2000, 1);
    speaker.sound_tone(1000, 1);
    EXPECT_EQ(clock.now(), at(0));
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(64));
    EXPECT_EQ(timeline(), (Timeline{{0, 32, 596}, {32, 64, 1193}}));
}

struct ToneCase {
    long frequency;
    double ticks;
    std::uint16_t divisor;
    std::int64_t units;
};

TEST_F(SpeakerTest, FrequencyAndDurationBecomeDivisorAndUnits) {
    // The divisor is 1193182 / frequency without its fraction: 2000 Hz gives 596.59, hence 596.
    // For 32248 Hz that is still 37, but 32249 Hz falls to 36 and comes out as silence. A tick is
    // 32 units, and the longest duration here reaches 2^31 units.
    const ToneCase cases[] = {
        {2000, 1, 596, 32},
        {1000, 1, 1193, 32},
        {2500, 2, 477, 64},
        {37, 1, 32248, 32},
        {32767, 1, silence_divisor, 32},
        {32249, 1, silence_divisor, 32},
        {32248, 1, 37, 32},
        {1000, 0.01, 1193, 1},      // 0.32 units round to 0, which becomes 1
        {1000, 1.0 / 64, 1193, 1},  // 0.5 to even: 0, then 1
        {1000, 3.0 / 64, 1193, 2},  // 1.5 to even: 2
        {1000, 5.0 / 64, 1193, 2},  // 2.5 to even: 2
        {1000, 0.6 / 32, 1193, 1},
        {1000, 67108864, 1193, std::int64_t{1} << 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz, " << c.ticks << " ticks");
        // A new speaker for each case, so that each tone starts at unit 0 instead of queuing
        // behind the one before.
        RecordingOutput out;
        VirtualClock fresh;
        Speaker s(fresh, &out);
        s.sound_tone(c.frequency, c.ticks);
        EXPECT_EQ(out.units(grid), (Timeline{{0, c.units, c.divisor}}));
    }
}

// With the accepted cases above, these mark the limits: 37 to 32767 Hz and at most 67108864 ticks.
// NaN compares false with every bound, so a check for values below or above the range would not
// catch it.
TEST_F(SpeakerTest, BadToneArgumentsFailWithFiveAndQueueNothing) {
    const std::pair<long, double> cases[] = {
        {36, 1},
        {0, 1},
        {-1, 1},
        {32768, 1},
        {1000, -1},
        {1000, -0.001},
        {1000, 67108864.01},
        {1000, std::numeric_limits<double>::quiet_NaN()},
        {1000, std::numeric_limits<double>::infinity()},
    };
    for (const auto& [frequency, ticks] : cases) {
        SCOPED_TRACE(::testing::Message() << frequency << " Hz, " << ticks << " ticks");
        EXPECT_EQ(error_of([&] { speaker.sound_tone(frequency, ticks); }), error::illegal_argument);
    }
    // One speaker served all the cases, so a tone queued by any of them would show here.
    EXPECT_TRUE(timeline().empty());
    EXPECT_EQ(clock.now(), at(0));
}

TEST_F(SpeakerTest, ErrorCarriesTheCallersLocation) {
    // Taken on a line of its own, so the location matches only if the speaker passes on the one it
    // was given.
    const auto here = std::source_location::current();
    try {
        speaker.sound_tone(0, 1, here);
        FAIL() << "no error";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.location(), program_location(here));
    }
    try {
        speaker.play_tune("c x", here);
        FAIL() << "no error";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.location(), program_location(here));
    }
}

TEST_F(SpeakerTest, ZeroDurationSilencesAndHoldsWaitingTonesForTheNextOne) {
    EXPECT_EQ(error_of([&] { speaker.sound_tone(0, 0); }), std::nullopt);  // idle: nothing to do
    for (int i = 0; i < 3; ++i) speaker.sound_tone(2500, 2);  // 0..64, 64..128, 128..192
    move_to(at(80) + ClockTime(300));
    speaker.sound_tone(0, 0);  // frequency is not looked at
    // The second tone is cut at the very time of the call, between two boundaries, which the
    // timeline shows as -1. The next line therefore checks the raw end time.
    EXPECT_EQ(timeline(), (Timeline{{0, 64, 477}, {64, -1, 477}}));
    EXPECT_EQ(output.segments().back().end, at(80) + ClockTime(300));

    // The held third tone sounds first once the next tone starts the generator.
    move_to(at(300) + ClockTime(5));
    speaker.sound_tone(2000, 1);
    // The restart rounds up from just after unit 300 to 301. The held tone takes 64 units, up to
    // 365, and the new one 32 more, up to 397.
    EXPECT_EQ(output.units(grid).back(), (UnitSegment{365, 397, 596}));
    EXPECT_EQ(output.units(grid)[2], (UnitSegment{301, 365, 477}));
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(397));
}

// The queue holds 32 tones besides the one sounding. The 34th call has to wait until unit 64, when
// the second tone starts and leaves a place, and the 35th until unit 128.
TEST_F(SpeakerTest, FullQueueWaitsUntilTheOldestWaitingToneIsTaken) {
    for (int i = 0; i < 33; ++i) speaker.sound_tone(2500, 2);  // one sounds, 32 wait
    EXPECT_EQ(clock.now(), at(0));
    speaker.sound_tone(2500, 2);
    EXPECT_EQ(clock.now(), at(64));
    speaker.sound_tone(2500, 2);
    EXPECT_EQ(clock.now(), at(128));
}

TEST_F(SpeakerTest, DrainAfterThirtyThreeTonesLastsTheirWholeLength) {
    for (int i = 0; i < 33; ++i) speaker.sound_tone(2500, 2);
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(2112));
    speaker.drain_sound();  // idle: at once
    EXPECT_EQ(clock.now(), at(2112));
}

TEST_F(SpeakerTest, LongCountUpStaysOnTheGrid) {
    for (int i = 0; i < 200; ++i) speaker.sound_tone(2500, 2);
    // The last call returned when tone 168 was taken: 32 wait behind it.
    EXPECT_EQ(clock.now(), at(167 * 64));
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(200 * 64));
    const auto t = timeline();
    // Start and end are compared as absolute units, so a slip at any one tone would show in all
    // that follow.
    ASSERT_EQ(t.size(), 200u);
    std::int64_t start = 0;
    for (const UnitSegment& segment : t) {
        ASSERT_EQ(segment, (UnitSegment{start, start + 64, 477}));
        start += 64;
    }
}

// A start rounds up to the next boundary: one nanosecond past unit 10 means unit 11. A call made
// exactly on a boundary loses no unit.
TEST_F(SpeakerTest, ToneQueuedOffTheGridStartsOnTheNextBoundary) {
    move_to(at(10) + ClockTime(1));
    speaker.sound_tone(2000, 1);
    EXPECT_EQ(timeline(), (Timeline{{11, 43, 596}}));
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(43));
    speaker.sound_tone(2000, 1);  // exactly on a boundary: starts there
    EXPECT_EQ(timeline().back(), (UnitSegment{43, 75, 596}));
}

TEST_F(SpeakerTest, StartScreenTunesOnAnIdleGenerator) {
    speaker.play_tune("t120 l4 mfmn");
    EXPECT_EQ(clock.now(), at(0));
    EXPECT_TRUE(timeline().empty());
    speaker.play_tune("t90 b-8 b-8 a f g f2");
    // A foreground tune returns 10 units before its last note stops sounding, here at 2231. The
    // drain goes on through the 97 silent units that complete the note.
    EXPECT_EQ(clock.now(), at(2221));
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(2328));
    EXPECT_EQ(timeline(), birthday_tune(0));
}

TEST_F(SpeakerTest, StartScreenRoadOfATodaysRecord) {
    speaker.sound_tone(2000, 1);
    speaker.sound_tone(1000, 1);
    // Even a text without notes waits in the foreground: the record tones end at unit 64, and the
    // call returns 10 units before that.
    speaker.play_tune("t120 l4 mfmn");  // waits down to the last 10 units
    EXPECT_EQ(clock.now(), at(54));
    speaker.play_tune("t90 b-8 b-8 a f g f2");
    EXPECT_EQ(clock.now(), at(64 + 2221));
    speaker.sound_tone(2000, 1);  // queued in the last note's final units
    speaker.sound_tone(1000, 1);
    speaker.drain_sound();
    Timeline expected = {{0, 32, 596}, {32, 64, 1193}};
    for (const auto& n : birthday_tune(64)) expected.push_back(n);
    // The tones follow the whole time of the last note, silent part included: they start 2328
    // units into the tune, not at 2231 where its sound stops.
    expected.push_back({64 + 2328, 64 + 2360, 596});
    expected.push_back({64 + 2360, 64 + 2392, 1193});
    EXPECT_EQ(timeline(), expected);
    EXPECT_EQ(clock.now(), at(64 + 2392));
}

TEST_F(SpeakerTest, TimingIsTheSameWithoutAnOutput) {
    VirtualClock silent_clock;
    Speaker silent(silent_clock, nullptr);
    // Each speaker has its own clock, so the waits of one cannot hide a missing wait in the other.
    for (auto* s : {&speaker, &silent}) {
        s->sound_tone(2000, 1);
        s->play_tune("t90 b-8 b-8 a f g f2");
        s->sound_beep();
        s->drain_sound();
    }
    EXPECT_EQ(silent_clock.now(), clock.now());
    // The tone takes 32 units, the tune 2328 and the beep 144; the final drain waits for the end
    // of all three.
    EXPECT_EQ(clock.now(), at(32 + 2328 + 144));
}

// At the default tempo a quarter is 291 units. The first call returns at 255 - 10 = 245, so "d" is
// queued while "c" still sounds and starts at 291, after the silent part.
TEST_F(SpeakerTest, ForegroundTuneReturnsWhileItsLastSilentTimeIsStillToCome) {
    speaker.play_tune("c");  // 291 units: 255 sounding, 36 silent
    EXPECT_EQ(clock.now(), at(245));
    speaker.play_tune("d");  // sounds after the silent time of "c"
    EXPECT_EQ(timeline(), (Timeline{{0, 255, 1129}, {291, 546, 1004}}));
    EXPECT_EQ(clock.now(), at(536));
}

TEST_F(SpeakerTest, BackgroundModeReturnsAtOnceUntilForegroundOrReset) {
    speaker.play_tune("");  // nothing queued, nothing waited for
    speaker.play_tune("mb");
    speaker.play_tune("c");
    speaker.play_tune("");
    speaker.play_tune("d");
    EXPECT_EQ(clock.now(), at(0));
    EXPECT_EQ(timeline(), (Timeline{{0, 255, 1129}, {291, 546, 1004}}));
    // "d" stops sounding at 546, and the wait ends 10 units before that.
    speaker.play_tune("mf");  // no notes: waits for those queued before
    EXPECT_EQ(clock.now(), at(536));

    speaker.play_tune("mb e");
    speaker.reset_sound();
    speaker.play_tune("e");  // foreground again after the reset
    // The reset dropped the queued "e", so the new one starts right at 536. Had background mode
    // survived, the clock would still stand at 536.
    EXPECT_EQ(clock.now(), at(536 + 245));
}

TEST_F(SpeakerTest, SettingsLastFromOneTextToTheNextUntilReset) {
    speaker.play_tune("mb t90 o2 l8 ms");
    speaker.play_tune("c");
    speaker.drain_sound();
    // Tempo 90, eighth: 194 units, staccato half silent; C of octave 2.
    EXPECT_EQ(timeline(), (Timeline{{0, 97, 4519}}));
    speaker.reset_sound();
    speaker.play_tune("mb c");
    // The drain ended at unit 194, where this note starts. Its 255 units and its divisor, a
    // quarter of 4519 without the fraction, show that tempo, length, style and octave are all back
    // at their defaults.
    EXPECT_EQ(timeline().back(), (UnitSegment{194, 194 + 255, 1129}));
}

TEST_F(SpeakerTest, BadTuneCommandFailsAfterTheNotesBeforeItWereQueued) {
    // Besides numbers out of range, the list has letters without their number, a space inside a
    // command, bytes that are no command, and sharps or flats that would land on another natural
    // note, such as E# on F.
    const char* bad[] = {"T31", "T256", "L0", "L65", "O7",  "N85",  "E#",  "F-",  "B+",
                         "C-",  "M",    "MX", "H",   "1",   "X",    "=",   "M F", "T",
                         "L",   "O",    "N",  "c0",  "c65", "p0",   "p65", "#",   ".",
                         "+",   "-",    "Q",  "z",   "T=",  "\x80", "\x01"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        RecordingOutput out;
        VirtualClock fresh;
        Speaker s(fresh, &out);
        // ";" ends the note, so what follows cannot be read as its length.
        EXPECT_EQ(error_of([&] { s.play_tune(BasicString(std::string("mb c;") + text)); }),
                  error::illegal_argument);
        // The "c" before the bad command stays queued, and the drain below lasts its full 291
        // units.
        EXPECT_EQ(out.units(grid), (Timeline{{0, 255, 1129}}));
        s.drain_sound();
        EXPECT_EQ(fresh.now(), grid.time_of(291));
    }
}

// The error leaves play_tune before its foreground wait, so the clock stays at 0 although both
// notes are queued.
TEST_F(SpeakerTest, FailingForegroundTuneDoesNotWait) {
    EXPECT_EQ(error_of([&] { speaker.play_tune("c d x"); }), error::illegal_argument);
    EXPECT_EQ(clock.now(), at(0));
    EXPECT_EQ(timeline().size(), 2u);
}

struct BeepCase {
    ClockTime call;
    std::int64_t first_unit;
    std::int64_t return_unit;
};

// The beep starts on the next unit boundary, but the return is counted in whole ticks of 32 units
// from the tick the call falls in. A call just after unit 31 is still in tick 0 and returns at 8 *
// 32 = 256; one at unit 32 returns at 288.
TEST_F(SpeakerTest, BeepReturnsOnTheEighthTickBoundary) {
    const BeepCase cases[] = {
        {grid.time_of(0), 0, 256},
        {grid.time_of(10) + ClockTime(500), 11, 256},
        {grid.time_of(31) + ClockTime(1), 32, 256},
        {grid.time_of(32), 32, 288},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.count());
        RecordingOutput out;
        VirtualClock fresh;
        Speaker s(fresh, &out);
        fresh.sleep_until(c.call);
        s.sound_beep();
        EXPECT_EQ(out.units(grid), (Timeline{{c.first_unit, c.first_unit + 144, 1492}}));
        EXPECT_EQ(fresh.now(), grid.time_of(c.return_unit));
        const auto waited = fresh.now() - c.call;
        // How far into its tick the call came shortens the wait, so it lasts more than seven ticks
        // and at most eight.
        EXPECT_GT(waited, grid.time_of(7 * 32));
        EXPECT_LE(waited, grid.time_of(8 * 32));
    }
}

// Ten tones fill units 0 to 640, so the call returns at 256, long before its own beep starts.
TEST_F(SpeakerTest, BeepBehindQueuedTonesWaitsOnlyForTheTicks) {
    for (int i = 0; i < 10; ++i) speaker.sound_tone(2500, 2);
    speaker.sound_beep();
    EXPECT_EQ(clock.now(), at(256));
    EXPECT_EQ(timeline().back(), (UnitSegment{640, 784, 1492}));
}

TEST_F(SpeakerTest, ResetCutsTheSoundingToneAndDiscardsTheQueue) {
    speaker.play_tune("mb t90 c c c");
    move_to(at(100));
    speaker.reset_sound();
    EXPECT_EQ(timeline(), (Timeline{{0, 100, 1129}}));
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(100));
    speaker.play_tune("c");  // foreground, tempo 120 again
    // At tempo 90 the call would have returned 330 units on, and in background mode at once; 245
    // shows that both settings were reset.
    EXPECT_EQ(clock.now(), at(100 + 245));
}

// Tones a silencing holds back are still queued: a reset drops them too, so
// neither the drain nor the next tone plays them.
TEST_F(SpeakerTest, ResetDiscardsTheTonesHeldBySilencing) {
    speaker.sound_tone(2500, 2);
    speaker.sound_tone(2000, 1);
    move_to(at(5));
    speaker.sound_tone(0, 0);  // the 2000 Hz tone held
    speaker.reset_sound();
    speaker.drain_sound();
    EXPECT_EQ(clock.now(), at(5)) << "the drain waited for a tone queued before the reset";
    speaker.sound_tone(1000, 1);
    speaker.drain_sound();
    // The new tone starts at unit 5, the time of the reset, with neither the held tone nor a
    // remaining hold in its way.
    EXPECT_EQ(timeline(), (Timeline{{0, 5, 477}, {5, 37, 1193}}));
}

TEST_F(SpeakerTest, DrainPlaysTonesHeldBySilencing) {
    speaker.sound_tone(2500, 2);
    speaker.sound_tone(2000, 1);
    move_to(at(5));
    speaker.sound_tone(0, 0);
    move_to(at(20) + ClockTime(7));
    // No further tone comes to restart the generator, so the drain has to do it: from just after
    // unit 20 the held tone starts at 21 and ends at 53.
    speaker.drain_sound();
    EXPECT_EQ(timeline(), (Timeline{{0, 5, 477}, {21, 53, 596}}));
    EXPECT_EQ(clock.now(), at(53));
}

TEST_F(SpeakerTest, FullQueueHeldBySilencingStartsRatherThanHangs) {
    for (int i = 0; i < 33; ++i) speaker.sound_tone(2500, 2);
    move_to(at(10) + ClockTime(1));
    speaker.sound_tone(0, 0);  // 32 held
    // The 32 held tones fill the queue, and with nothing sounding no place would ever come free.
    // The call therefore has to start them itself before it waits.
    speaker.sound_tone(1000, 1);
    // The held tones start on unit 11; the call waits for the first to be taken.
    EXPECT_EQ(clock.now(), at(11));
    // The new tone comes after all 32 held ones: 11 + 32 * 64 = 2059.
    EXPECT_EQ(timeline().back(), (UnitSegment{11 + 32 * 64, 11 + 32 * 64 + 32, 1193}));
}

// The speaker's waits are the program's waits: the console reads keys and
// blinks in them.
TEST(SpeakerIdleWork, WaitsGiveTheIdleWorkItsTurns) {
    struct CountingIdle final : IdleWork {
        int turns = 0;
        // Has to move the clock to `until` itself, as the virtual clock stands still otherwise.
        // Sleeping there in one go makes each wait count as a single turn.
        void idle_until(Clock& clock, ClockTime until) override {
            ++turns;
            clock.sleep_until(until);
        }
    } idle;
    VirtualClock clock;
    Speaker speaker(clock, nullptr, &idle);
    speaker.sound_beep();
    EXPECT_EQ(idle.turns, 1);
    EXPECT_GT(clock.now(), ClockTime{0});
    // The beep is over by now, so this tone starts at once without a wait, and the second turn
    // belongs to the drain alone.
    speaker.sound_tone(2500, 2);
    speaker.drain_sound();
    EXPECT_EQ(idle.turns, 2);
}

TEST(SpeakerTermination, SignalEndsAWaitPromptly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the requested termination does not reach the other
    // tests.
    EXPECT_EXIT(
        {
            VirtualClock clock;
            Speaker speaker(clock, nullptr);
            for (int i = 0; i < 10; ++i) speaker.sound_tone(2500, 2);
            request_termination(SIGTERM);
            try {
                speaker.drain_sound();
            } catch (const TerminationRequest& r) {
                // Code 3 means that the wait ended with the right signal before any time passed, 4
                // that time or signal is wrong, and 5 below that the drain returned normally.
                std::_Exit(clock.now() == ClockTime{0} && r.signal_number() == SIGTERM ? 3 : 4);
            }
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace tamborix
