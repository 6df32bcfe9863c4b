// An import ended by SIGTERM, SIGHUP or SIGINT at a random moment, round
// after round: afterwards the occasion file is byte for byte the old one or
// the new one, no scratch file is left beside it, and the program ended by
// the signal (or, when it came too late, had finished the import). A handled
// signal undoes an append it stops before the redo record goes, so the file
// is checked as the signal left it, not after a next open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/started_program.h"
#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

using Clock = std::chrono::steady_clock;
using app_test::Ended;

// A sanitizer build runs the import ten times slower: smaller files give
// it the same spread of moments in the same time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int scale = 10;
#else
constexpr int scale = 1;
#endif
constexpr int present_records = 100'000 / scale;
constexpr int imported_cards = 20'000 / scale;
constexpr int rounds = 100;

std::string two_digit_date(int i) {
    return test_support::two_digits(i % 12 + 1) + "/" + test_support::two_digits(i % 28 + 1);
}

std::string present_file() {
    std::string lines;
    for (int i = 0; i < present_records; ++i)
        lines += record_line("PERSON " + std::to_string(i), two_digit_date(i), "BIRTHDAY");
    return lines;
}

std::string contacts() {
    std::string cards;
    for (int i = 0; i < imported_cards; ++i) {
        const std::string date = two_digit_date(i);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contact " + std::to_string(i) + "\r\nBDAY:1970" +
                 date.substr(0, 2) + date.substr(3, 2) + "\r\nEND:VCARD\r\n";
    }
    return cards;
}

class InterruptedImport : public ::testing::Test {
  protected:
    Ended import_signalled(int signal_number, std::chrono::microseconds delay) const {
        const int input = ::open("/dev/null", O_RDONLY);
        const pid_t pid = app_test::start_program(m_directory.path(), arguments, input);
        ::close(input);
        std::this_thread::sleep_for(delay);
        ::kill(pid, signal_number);
        return app_test::wait_for_end(pid, m_directory.path());
    }
    std::string path(const std::string& name) const { return m_directory.file(name); }

    e2e::TemporaryDirectory m_directory;
    const std::vector<std::string> arguments{"--import", "contacts.vcf"};
};

TEST_F(InterruptedImport, ASignalAtAnyMomentLeavesTheOldFileOrTheNewOneAndNothingBeside) {
    const std::string before = present_file();
    write_file(path("contacts.vcf"), contacts());
    write_file(path(occasion_file), before);
    // One import to its end, timed, gives the new file; the time its redo
    // record lies beside the file, while the lines go in, is watched for.
    const auto start = Clock::now();
    const int input = ::open("/dev/null", O_RDONLY);
    const pid_t pid = app_test::start_program(m_directory.path(), arguments, input);
    ::close(input);
    std::chrono::microseconds writing_from{0}, writing_to{0};
    for (int status = 0; ::waitpid(pid, &status, WNOHANG) == 0;) {
        const auto at = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        if (exists(path(temporary_file))) {
            if (writing_from.count() == 0) writing_from = at;
            writing_to = at;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    const std::string after = read_file(path(occasion_file));
    ASSERT_GT(after.size(), before.size());
    ASSERT_GT(writing_to.count(), 0) << "the redo record was never seen";
    const std::string added =
        "added " + std::to_string(imported_cards) + ", already there 0, skipped 0\n";

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Half the signals over the import's time and a little past it, half
    // while the lines are written, the moments that matter most.
    std::uniform_int_distribution<long> anywhere(0, (took + took / 4).count());
    std::uniform_int_distribution<long> writing(writing_from.count() * 9 / 10,
                                                (writing_to + writing_to / 10).count());
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    int old_kept = 0, new_whole = 0, finished = 0;
    for (int round = 0; round < rounds; ++round) {
        const int signal_number = signals[round % 3];
        const std::chrono::microseconds delay(round % 2 ? writing(random) : anywhere(random));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                     ", signal " + std::to_string(signal_number) + " after " +
                     std::to_string(delay.count()) + " us");
        write_file(path(occasion_file), before);
        const Ended ended = import_signalled(signal_number, delay);
        const std::string now = read_file(path(occasion_file));
        ASSERT_TRUE(now == before || now == after)
            << "neither the old file nor the new one: " << now.size() << " bytes";
        EXPECT_EQ(directory_entries(m_directory.path()),
                  (std::vector<std::string>{occasion_file, "contacts.vcf", "errors", "output"}))
            << "a scratch file left beside it";
        if (app_test::exited_with(ended, 0)) {
            EXPECT_EQ(now, after);
            EXPECT_EQ(ended.output, added);
            ++finished;
        } else {
            EXPECT_TRUE(app_test::ended_by(ended, signal_number))
                << "status " << ended.status << ": " << ended.errors;
            EXPECT_EQ(ended.errors, "");
        }
        (now == before ? old_kept : new_whole) += 1;
    }
    RecordProperty("old_file_kept", old_kept);
    RecordProperty("new_file_whole", new_whole);
    RecordProperty("finished_first", finished);
    std::printf(
        "seed %u: old file kept %d, new file %d, finished before the signal %d; the new "
        "record seen from %lld to %lld us of %lld\n",
        seed, old_kept, new_whole, finished, static_cast<long long>(writing_from.count()),
        static_cast<long long>(writing_to.count()), static_cast<long long>(took.count()));
}

}  // namespace
}  // namespace tamborix::reliability
