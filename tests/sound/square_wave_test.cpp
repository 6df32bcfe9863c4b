// The timeline as samples: tone and rest lengths to the sample, the pitch in
// the half-period lengths, and no zero sample inside a tone.
#include "sound/square_wave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tamborix {
namespace {

using std::chrono::milliseconds;

// Ten milliseconds are exactly 441 samples at this rate, so segment edges at multiples of 10 ms
// fall on whole samples and can be checked exactly.
constexpr std::int64_t rate = 44100;

// Each call carries on where the previous one on the same wave ended, so the order and sizes of
// the calls matter.
std::vector<std::int16_t> render(SquareWave& wave, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    wave.render(samples);
    return samples;
}

// Lengths of the runs of equal sample values in [from, to).
std::vector<std::size_t> runs(const std::vector<std::int16_t>& s, std::size_t from,
                              std::size_t to) {
    std::vector<std::size_t> out;
    // Each pass starts at the first sample of a run and jumps to the first one that differs: 0 0 5
    // 5 5 gives {2, 3}. Indexing is unchecked, so `to` must not exceed the size of s.
    for (std::size_t i = from; i < to;) {
        std::size_t j = i;
        while (j < to && s[j] == s[i]) ++j;
        out.push_back(j - i);
        i = j;
    }
    return out;
}

TEST(SquareWave, TonesAndRestsLastTheirSamples) {
    SquareWave wave(ClockTime(0), rate, 6000);
    wave.play({ClockTime(0), milliseconds(10), 1193});
    wave.play({milliseconds(20), milliseconds(30), 596});
    wave.play({milliseconds(30), milliseconds(40), 36});  // the silence pitch
    // 2205 samples are 50 ms, so the last 10 ms lie beyond all segments and must be zero too.
    const auto s = render(wave, 2205);
    for (std::size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        const bool tone = i < 441 || (i >= 882 && i < 1323);
        if (tone)
            ASSERT_TRUE(s[i] == 6000 || s[i] == -6000);
        else
            ASSERT_EQ(s[i], 0);
    }
    // 1193 and 596 base clocks per period: 22.05 and 11.01 samples per half.
    const auto low = runs(s, 0, 441);
    const auto high = runs(s, 882, 1323);
    // The last run is left out because the segment's end cuts it short.
    for (std::size_t i = 0; i + 1 < low.size(); ++i) EXPECT_TRUE(low[i] == 22 || low[i] == 23) << i;
    for (std::size_t i = 0; i + 1 < high.size(); ++i)
        EXPECT_TRUE(high[i] == 11 || high[i] == 12) << i;
    // Averages the whole half-periods, again without the cut last one. It needs at least two runs;
    // 441 samples give about 20 for the low tone and 40 for the high one.
    const auto mean_but_last = [](const std::vector<std::size_t>& r) {
        double sum = 0;
        for (std::size_t i = 0; i + 1 < r.size(); ++i) sum += static_cast<double>(r[i]);
        return sum / static_cast<double>(r.size() - 1);
    };
    EXPECT_NEAR(mean_but_last(low), 1193 * 44100.0 / 1193182 / 2, 0.1);
    EXPECT_NEAR(mean_but_last(high), 596 * 44100.0 / 1193182 / 2, 0.1);
}

TEST(SquareWave, PhaseCarriesAcrossAdjacentSegments) {
    SquareWave whole(ClockTime(0), rate, 6000);
    whole.play({ClockTime(0), milliseconds(50), 847});
    SquareWave split(ClockTime(0), rate, 6000);
    // 17 ms is 749.7 samples, so the seam falls between two samples and inside a half-period of
    // about 15.7. A phase restarted there would move the later sign changes.
    split.play({ClockTime(0), milliseconds(17), 847});
    split.play({milliseconds(17), milliseconds(50), 847});
    EXPECT_EQ(render(whole, 2205), render(split, 2205));
}

TEST(SquareWave, RenderingInChunksGivesTheSameSamples) {
    const auto fill = [](SquareWave& w) {
        w.play({milliseconds(3), milliseconds(20), 638});
        w.play({milliseconds(20), milliseconds(41), 1492});
    };
    SquareWave once(milliseconds(1), rate, 6000);
    SquareWave chunked(milliseconds(1), rate, 6000);
    fill(once);
    fill(chunked);
    std::vector<std::int16_t> pieces;
    // The pieces add up to 2205 samples. The first two end within the 2 ms of silence before the
    // tone, the third crosses its start, and the last crosses both the change of pitch and the
    // end.
    for (std::size_t n : {1u, 7u, 300u, 441u, 1456u}) {
        const auto part = render(chunked, n);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(render(once, pieces.size()), pieces);
}

TEST(SquareWave, CutEndsTheSoundingSegmentAndDropsLaterOnes) {
    SquareWave wave(ClockTime(0), rate, 6000);
    wave.play({ClockTime(0), milliseconds(100), 1193});
    wave.play({milliseconds(100), milliseconds(200), 596});
    // Shortens the first tone to 50 ms and removes the one from 100 ms, which has not begun.
    wave.cut(milliseconds(50));
    wave.play({milliseconds(60), milliseconds(70), 596});
    wave.play({milliseconds(80), milliseconds(90), 596});
    wave.cut(milliseconds(75));  // before a segment's start: it goes
    const auto s = render(wave, 8820);
    // A half-period at 596 is about 11 samples, so one run of 441 cannot be a tone.
    EXPECT_EQ(runs(s, 2205, 2646), (std::vector<std::size_t>{441}));  // 50..60 ms silent
    EXPECT_NE(s[2646], 0);
    EXPECT_EQ(runs(s, 3087, 8820), (std::vector<std::size_t>{8820 - 3087}));
    EXPECT_EQ(s[8819], 0);
}

TEST(SquareWave, AfterARewindTheDroppedTimeIsSilentAndWhatFollowsSounds) {
    SquareWave wave(ClockTime(0), rate, 6000);
    wave.play({ClockTime(0), milliseconds(100), 1193});
    wave.play({milliseconds(100), milliseconds(200), 596});
    EXPECT_EQ(wave.known_end(), milliseconds(200));
    render(wave, 2205);   // 50 ms
    wave.rewind_to(882);  // back to 20 ms: 20..50 ms were dropped
    EXPECT_EQ(wave.rendered(), 882);
    // Index 0 is now sample 882 of the timeline, so 50 ms lies at index 2205 - 882 = 1323.
    const auto s = render(wave, 8820 - 882);
    // 20..50 ms silent, then the first tone again to 100 ms, then the second.
    EXPECT_EQ(runs(s, 0, 2205 - 882), (std::vector<std::size_t>{2205 - 882}));
    EXPECT_EQ(s[0], 0);
    for (std::size_t i = 2205 - 882; i < s.size(); ++i) ASSERT_NE(s[i], 0) << i;
    // The rewind moves the rendering position only; the queued segments keep their end.
    EXPECT_EQ(wave.known_end(), milliseconds(200));
}

}  // namespace
}  // namespace tamborix
