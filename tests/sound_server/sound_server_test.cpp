// The real program on a pseudo-terminal, its sound going through a sound
// server of the test's own to a null sink whose monitor is recorded: the
// tones as a person hears them on a desktop, a server that stops answering,
// and a machine so loaded that the program runs late.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_harness.h"
#include "sound_server/private_sound_server.h"
#include "sound_server/recorded_sound.h"
#include "support/occasion_lines.h"
#include "support/program_texts.h"

namespace tamborix::sound_server {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using e2e::TerminalSession;

// The speaker's grid: 2048/1193182 s a unit.
constexpr double unit_s = 2048.0 / 1193182;
constexpr double beep_s = 64 * unit_s;  // one step of the count-up
constexpr double beep_hz = 1193182.0 / 477;

double hz_of(int divisor) {
    return 1193182.0 / divisor;
}

std::string describe(const std::vector<HeardPart>& parts) {
    std::ostringstream out;
    for (const HeardPart& p : parts) {
        out << (p.tone ? "tone " : "rest ") << p.start << " s, " << p.length / unit_s << " units";
        if (p.tone) out << ", " << p.frequency << " Hz";
        out << "\n";
    }
    return out.str();
}

class SoundServer : public ::testing::Test {
  protected:
    void SetUp() override {
        m_server = std::make_unique<PrivateSoundServer>(m_directory.path());
        if (!m_server->why_not().empty()) GTEST_SKIP() << m_server->why_not();
        ASSERT_TRUE(m_server->start_recording()) << "the recorder did not start";
    }

    void TearDown() override {
        m_session.reset();
        m_server.reset();
    }

    // The program in the directory with these occasions, on `day` when given.
    TerminalSession& start(const std::string& occasions, const std::string& day = "") {
        test_support::write_file(m_directory.file(test_support::occasion_file), occasions);
        e2e::LaunchOptions options({TAMBORIX_PROGRAM});
        options.in_directory(m_directory.path());
        for (const auto& [name, value] : m_server->environment())
            options.with_environment(name, value);
        // Under ThreadSanitizer: the sound server's client library, which
        // the program loads through ALSA's plugin, is not built for it, so
        // its own locking shows as races. Nothing of the program runs inside
        // that library.
        test_support::write_file(m_directory.file("races.supp"),
                                 "race:libpulse\nrace:libpulsecommon\n");
        const char* sanitizer = std::getenv("TSAN_OPTIONS");
        options.with_environment("TSAN_OPTIONS",
                                 (sanitizer ? std::string(sanitizer) + ":" : std::string()) +
                                     "suppressions=" + m_directory.file("races.supp"));
        if (!day.empty()) {
            options.with_environment("LD_PRELOAD", TAMBORIX_FAKETIME_LIBRARY);
            options.with_environment("FAKETIME", "@" + day + " 12:00:00");
            options.with_environment("FAKETIME_DONT_FAKE_MONOTONIC", "1");
            options.with_environment("TZ", "UTC");
        }
        m_session = std::make_unique<TerminalSession>(options);
        return *m_session;
    }

    // The count-up's number on the row, once it shows one.
    std::optional<int> count_shown() const {
        for (int row = 1; row <= 25; ++row) {
            const std::string codes = m_session->row_codes(row);
            const auto at = codes.find(test_support::count_up_text);
            if (at == std::string::npos) continue;
            std::istringstream number(codes.substr(at + test_support::count_up_text.size()));
            int value = 0;
            if (number >> value) return value;
        }
        return std::nullopt;
    }

    bool wait_for_count(int at_least) {
        return m_session->wait_until(
            [&](const TerminalSession&) {
                const auto count = count_shown();
                return count && *count >= at_least;
            },
            30s, "the count-up to reach " + std::to_string(at_least));
    }

    std::vector<HeardPart> heard() {
        return parts_heard(m_server->stop_recording(), recording_rate);
    }

    e2e::TemporaryDirectory m_directory;
    std::unique_ptr<PrivateSoundServer> m_server;
    std::unique_ptr<TerminalSession> m_session;
};

TEST_F(SoundServer, TonesComeThroughOnTheirPitchesAndLengthsWithoutGaps) {
    // Today's record first: the two tunes, then its two tones; then another
    // record of the month, then the count-up's beeps, all back to back.
    TerminalSession& session = start(test_support::record_line("Ann", "06/15", "BIRTHDAY") +
                                         test_support::record_line("Bob", "06/20", "WEDDING"),
                                     "2026-06-15");
    ASSERT_TRUE(wait_for_count(5));
    session.send("\x1b");
    ASSERT_EQ(session.wait_for_exit(15s), 0);
    const auto parts = heard();
    SCOPED_TRACE(describe(parts));

    struct Expected {
        int divisor;  // 0: a rest
        double units;
    };
    // Divisors and lengths worked out by hand from the tunes and tones.
    const std::vector<Expected> head = {
        {638, 170}, {0, 24}, {638, 170}, {0, 24}, {677, 340}, {0, 48},    {847, 340}, {0, 48},
        {753, 340}, {0, 48}, {847, 679}, {0, 97}, {596, 32},  {1193, 32}, {596, 32},  {1193, 32},
    };
    ASSERT_GE(parts.size(), head.size() + 1) << "the tune, the record tones, the beeps";
    for (std::size_t i = 0; i < head.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "part " << i);
        EXPECT_EQ(parts[i].tone, head[i].divisor != 0);
        EXPECT_NEAR(parts[i].length / unit_s, head[i].units, 1.0);
        if (head[i].divisor != 0) {
            const double hz = hz_of(head[i].divisor);
            EXPECT_NEAR(parts[i].frequency, hz, hz * 0.0005);
        }
    }
    // The beeps: one unbroken tone of whole beeps, nothing after it.
    ASSERT_EQ(parts.size(), head.size() + 1);
    const HeardPart& beeps = parts.back();
    EXPECT_NEAR(beeps.frequency, beep_hz, beep_hz * 0.0005);
    const double count = beeps.length / beep_s;
    EXPECT_NEAR(count, std::round(count), 1.0 / 64) << "whole beeps, within a unit";
    EXPECT_GE(count, 5) << "a beep for every number shown";
}

TEST_F(SoundServer, StallsOfTheProgramLeaveNoGaps) {
    TerminalSession& session = start("");
    ASSERT_TRUE(wait_for_count(3));
    // A loaded machine: the program runs late, eight times 60 ms.
    for (int i = 0; i < 8; ++i) {
        session.signal(SIGSTOP);
        std::this_thread::sleep_for(60ms);
        session.signal(SIGCONT);
        session.read_output_for(200ms);
    }
    session.send("\x1b");
    ASSERT_EQ(session.wait_for_exit(15s), 0);
    const auto parts = heard();
    ASSERT_EQ(parts.size(), 1u) << "the beeps unbroken:\n" << describe(parts);
    const double count = parts[0].length / beep_s;
    EXPECT_NEAR(count, std::round(count), 1.0 / 64) << "whole beeps, within a unit";
}

// What silences the count-up's beeps at once: the month search's reset, or
// a termination signal.
struct Silencing {
    const char* label;
    bool by_signal;
};

void PrintTo(const Silencing& c, std::ostream* out) {
    *out << c.label;
}

class SilencedBeeps : public SoundServer, public ::testing::WithParamInterface<Silencing> {};

TEST_P(SilencedBeeps, TheSilenceComesAsSoonAsARowsToneSounds) {
    // The first beep is queued as the count-up's first number appears. The
    // recording and the screen have different clocks, so the two delays are
    // compared: the silence must come no later after what silences than a
    // tone after its row.
    TerminalSession& session = start("");
    ASSERT_TRUE(session.wait_until(
        [&](const TerminalSession&) { return count_shown().has_value(); }, 10s, "the count-up"));
    const auto first_row = Clock::now();
    ASSERT_TRUE(wait_for_count(40));  // the queue full, known tones written ahead
    Clock::time_point silenced;
    if (GetParam().by_signal) {
        silenced = Clock::now();
        session.signal(SIGTERM);
    } else {
        session.send("s");
        const std::size_t before_reset = session.output().size();
        ASSERT_TRUE(session.wait_until(
            [&](const TerminalSession& s) {
                return s.output().find("SELECT MONTH", before_reset) != std::string::npos;
            },
            10s, "the month prompt"));
        silenced = Clock::now();
        session.read_output_for(500ms);
        session.signal(SIGTERM);
    }
    ASSERT_EQ(session.wait_for_exit(5s), 128 + SIGTERM);
    const auto parts = heard();
    SCOPED_TRACE(describe(parts));
    ASSERT_EQ(parts.size(), 1u) << "the beeps, unbroken until the silence";
    const double screen_s = std::chrono::duration<double>(silenced - first_row).count();
    const double sound_s = parts[0].length;
    // Screen times are taken when the test sees them, a few ms late either way.
    std::cout << "from the first number to the silencing " << screen_s * 1000
              << " ms, from the first beep to the silence " << sound_s * 1000 << " ms\n";
    EXPECT_LE(sound_s - screen_s, 0.015)
        << "the silence came " << (sound_s - screen_s) * 1000 << " ms later than a tone";
    EXPECT_GE(sound_s - screen_s, -0.060);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilencedBeeps,
                         ::testing::Values(Silencing{"ByTheMonthSearchsReset", false},
                                           Silencing{"ByATerminationSignal", true}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// A server that stops answering, before the program opens its device or in
// the middle of the run; the program is ended by the user or by a signal.
struct Stuck {
    const char* label;
    bool before_start;
    int signal;  // 0: Escape at the main menu
};

void PrintTo(const Stuck& c, std::ostream* out) {
    *out << c.label;
}

class StuckServer : public SoundServer, public ::testing::WithParamInterface<Stuck> {};

TEST_P(StuckServer, TheProgramEndsOnTime) {
    const Stuck& c = GetParam();
    if (c.before_start) m_server->stop();
    TerminalSession& session = start("");
    ASSERT_TRUE(wait_for_count(5));
    if (!c.before_start) m_server->stop();
    // Past the first 33 beeps, which queue at once: each count now waits
    // for a beep to start, and 32 wait behind the one that sounds.
    ASSERT_TRUE(wait_for_count(40));
    const auto asked = Clock::now();
    if (c.signal != 0)
        session.signal(c.signal);
    else
        session.send("\x1b");
    const auto status = session.wait_for_exit(40s);
    const double took = std::chrono::duration<double>(Clock::now() - asked).count();
    m_server->resume();
    ASSERT_TRUE(status.has_value());
    if (c.signal != 0) {
        EXPECT_EQ(*status, 128 + c.signal);
        EXPECT_LT(took, 1.0);
    } else {
        // The beeps still queued play out in time, and the end follows
        // within half a second.
        EXPECT_EQ(*status, 0);
        EXPECT_GE(took, 32 * beep_s - 0.1);
        EXPECT_LE(took, 33 * beep_s + 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StuckServer,
                         ::testing::Values(Stuck{"StoppedMidRunThenEscape", false, 0},
                                           Stuck{"StoppedMidRunThenTerminated", false, SIGTERM},
                                           Stuck{"NeverAnsweringTheOpenThenEscape", true, 0},
                                           Stuck{"NeverAnsweringTheOpenThenTerminated", true,
                                                 SIGTERM}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace tamborix::sound_server
