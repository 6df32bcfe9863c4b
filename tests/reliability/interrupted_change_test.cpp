// A copy of the program ended by a signal at a random moment of a change to
// the occasion file, again and again: afterwards the file is always whole,
// holding either every record it had before or exactly the changed set,
// never a mix, a half line or nothing. After SIGTERM, SIGHUP and SIGINT the
// program also hands the terminal back and ends with 128 + the signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

using Clock = std::chrono::steady_clock;

struct SignalCase {
    int signal_number;
    const char* name;
    int repetitions;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

std::string name_of(const ::testing::TestParamInfo<SignalCase>& info) {
    return info.param.name;
}

constexpr int bulk_records = 3000;
constexpr int targets = 60;

using test_support::two_digits;

std::string target_name(int k) {
    return "T" + two_digits(k) + " target";
}
std::string target_line(int k) {
    return record_line(target_name(k), date_in_other_month(), "TO GO");
}

// Thousands of records of another month (the listing shows none of them),
// with the records to delete spread through them.
std::string large_file() {
    std::string contents;
    const std::string date = date_in_other_month();
    for (int i = 0; i < bulk_records; ++i) {
        if (i % (bulk_records / targets) == 0)
            contents += target_line(i / (bulk_records / targets));
        contents += record_line("Bulk record " + std::to_string(i), date, "KEPT AS IT WAS");
    }
    return contents;
}

std::string without(const std::string& contents, const std::string& line) {
    const auto at = contents.find(line);
    if (at == std::string::npos) return contents;
    return contents.substr(0, at) + contents.substr(at + line.size());
}

struct FileIdentity {
    ino_t inode = 0;
    off_t size = -1;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identity_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_size};
}

// How long the change takes from the last key to the file's new state,
// watched without reading the terminal in between.
std::chrono::microseconds time_until_changed(const std::string& path, Clock::time_point sent) {
    const FileIdentity before = identity_of(path);
    while (identity_of(path) == before && Clock::now() - sent < 10s) {
        std::this_thread::sleep_for(50us);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
}

// The terminal as the program left it: the cursor shown, and, probed in a
// fresh emulator that has seen the same bytes, cursor keys in their normal
// mode and the whole screen as the scrolling region (a line feed on the last
// row scrolls row 25 up).
void expect_terminal_handed_back(const TerminalSession& s) {
    EXPECT_TRUE(s.cursor().visible);
    e2e::TerminalEmulator terminal(25, 80);
    terminal.feed(s.output());
    EXPECT_EQ(terminal.encode(Key::Up), "\x1b[A");
    terminal.feed("\x1b[m\x1b[25;1HPROBE\r\n");
    EXPECT_EQ(terminal.row_codes(24).substr(0, 5), "PROBE")
        << "the scrolling region was left changed";
}

// The repetitions stop early once this much time has gone, so that a loaded
// machine makes the test shorter rather than kills it at ctest's limit.
constexpr auto repetition_budget = 60s;
// But never with fewer than these.
constexpr int least_repetitions = 5;

// Sends the last key of a change, lets the random delay pass and signals.
class Interruption {
  public:
    explicit Interruption(const SignalCase& c) : m_case(c) {}

    // Whether repetition k (from 1) is still to run.
    bool goes_on(int k) {
        if (k > m_case.repetitions) return false;
        if (k <= least_repetitions || Clock::now() - m_started < repetition_budget) return true;
        std::printf("%s: stopped after %d of %d repetitions, the %lld s budget spent\n",
                    m_case.name, k - 1, m_case.repetitions,
                    static_cast<long long>(repetition_budget.count()));
        return false;
    }

    // The delays spread over a little more than the change takes uninterrupted.
    void set_window(std::chrono::microseconds change) { m_window = change + change / 4; }

    void interrupt(Copy& copy, std::string_view keys) {
        std::uniform_int_distribution<long> pick(0, m_window.count());
        m_delay = std::chrono::microseconds(pick(m_random));
        copy.send(keys);
        std::this_thread::sleep_for(m_delay);
        copy.session().signal(m_case.signal_number);
        const auto status = copy.session().wait_for_exit();
        ASSERT_TRUE(status.has_value());
        if (m_case.signal_number == SIGKILL) {
            EXPECT_EQ(*status, 128 + SIGKILL);
        } else {
            // Ended by its own clean-up, with the status that names the signal.
            EXPECT_EQ(*status, 128 + m_case.signal_number) << delay();
            expect_terminal_handed_back(copy.session());
        }
    }

    std::string delay() const { return "signal after " + std::to_string(m_delay.count()) + " us"; }

    void count(const char* outcome) { ++m_outcomes[outcome]; }
    void report() const {
        std::string line = "window " + std::to_string(m_window.count()) + " us;";
        for (const auto& [outcome, n] : m_outcomes) line += " " + outcome + " " + std::to_string(n);
        ::testing::Test::RecordProperty("outcomes", line);
        std::printf("%s: %s\n", m_case.name, line.c_str());
    }

  private:
    SignalCase m_case;
    std::chrono::microseconds m_window{0};
    std::chrono::microseconds m_delay{0};
    std::mt19937 m_random{20261222};  // fixed: a failure repeats with the same delays
    Clock::time_point m_started = Clock::now();
    std::map<std::string, int> m_outcomes;
};

class InterruptedDeletion : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedDeletion, LeavesTheOldOrTheNewFileWhole) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    std::string contents = large_file();
    write_file(file, contents);

    // Each deletion types the name of the next target and, ahead, the "y"
    // that confirms it at its offer.
    auto reach_name_entry = [](Copy& copy) {
        return copy.wait_for_main_menu() && copy.open_entry_screen() && copy.open_delete_dialogue();
    };
    auto keys_for = [](int k) { return "T" + two_digits(k) + "\ry"; };

    Interruption interruption(GetParam());
    {
        Copy copy(directory.path());
        ASSERT_TRUE(reach_name_entry(copy));
        const auto sent = Clock::now();
        copy.send(keys_for(0));
        interruption.set_window(time_until_changed(file, sent));
        ASSERT_TRUE(copy.wait_for_main_menu());
        contents = without(contents, target_line(0));
        ASSERT_EQ(read_file(file), contents);
    }
    for (int k = 1; k < targets && interruption.goes_on(k); ++k) {
        Copy copy(directory.path());
        ASSERT_TRUE(reach_name_entry(copy));
        const std::string deleted = without(contents, target_line(k));
        interruption.interrupt(copy, keys_for(k));
        const std::string after = read_file(file);
        if (after == contents) {
            interruption.count("old");
        } else if (after == deleted) {
            interruption.count("new");
            contents = deleted;
        } else {
            FAIL() << "deletion " << k << ", " << interruption.delay() << ": the file is "
                   << after.size() << " bytes, neither the old " << contents.size()
                   << " nor the new " << deleted.size();
        }
    }
    interruption.report();
    for (const auto& name : directory_entries(directory.path())) {
        EXPECT_TRUE(name == occasion_file || name == temporary_file) << name << " left behind";
    }
}

class InterruptedAdding : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedAdding, LeavesTheOldFileOrTheNewRecordWhole) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    std::string contents;
    for (int i = 0; i < 40; ++i)
        contents += record_line("Kept " + std::to_string(i), date_in_other_month(), "NONE");
    write_file(file, contents);
    const std::string date = date_in_other_month();

    auto reach_question = [&](Copy& copy, int k) {
        return copy.open_entry_screen() &&
               copy.fill_in_record("Added " + std::to_string(k), date, "INTERRUPTED");
    };

    Interruption interruption(GetParam());
    {
        Copy copy(directory.path());
        ASSERT_TRUE(copy.wait_for_main_menu());
        ASSERT_TRUE(reach_question(copy, 0));
        const auto sent = Clock::now();
        copy.send("Y\r");
        interruption.set_window(time_until_changed(file, sent));
        ASSERT_TRUE(copy.session().wait_until(
            [&](const TerminalSession&) { return copy.shows_fresh_entry_screen(); },
            e2e::default_timeout, "the occasion entry screen drawn afresh after the add"));
        contents += record_line("Added 0", date, "INTERRUPTED");
        ASSERT_EQ(read_file(file), contents);
    }
    // The file of an interrupted add is judged as the next start of the
    // program finds it, once that has shown its start screen: an add cut off
    // after its redo record was made durable is completed then.
    std::optional<std::string> added;
    int k = 1;
    for (;; ++k) {
        Copy copy(directory.path());
        ASSERT_TRUE(copy.wait_for_main_menu());
        if (added) {
            const std::string after = read_file(file);
            if (after == contents) {
                interruption.count("old");
            } else if (after == *added) {
                interruption.count("new");
                contents = *added;
            } else {
                FAIL() << "add " << k - 1 << ", " << interruption.delay() << ": the file is "
                       << after.size() << " bytes, neither the old " << contents.size()
                       << " nor the new " << added->size();
            }
        }
        if (!interruption.goes_on(k)) break;
        ASSERT_TRUE(reach_question(copy, k));
        added = contents + record_line("Added " + std::to_string(k), date, "INTERRUPTED");
        interruption.interrupt(copy, "Y\r");
    }
    interruption.report();
}

const SignalCase signal_cases[] = {
    {SIGKILL, "SIGKILL", 50},
    {SIGTERM, "SIGTERM", 15},
    {SIGHUP, "SIGHUP", 15},
};

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedDeletion, ::testing::ValuesIn(signal_cases), name_of);
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedAdding, ::testing::ValuesIn(signal_cases), name_of);

// A screen that has scrolled (the question asked again down to the last
// rows) has changed the terminal's scrolling region; a termination signal at
// the question still hands the terminal back whole and writes nothing.
class SignalOnScrolledScreen : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalOnScrolledScreen, RestoresTheTerminalAndChangesNothing) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    const std::string contents = record_line("Kept", date_in_other_month(), "NONE");
    write_file(file, contents);

    Copy copy(directory.path());
    ASSERT_TRUE(copy.wait_for_main_menu());
    ASSERT_TRUE(copy.open_entry_screen());
    ASSERT_TRUE(copy.fill_in_record("Never stored", date_in_other_month(), "NONE"));
    // Every answer but "Y" and "N" asks again two rows lower, until the
    // screen scrolls.
    for (int i = 0; i < 8; ++i) copy.send("x\r");
    ASSERT_TRUE(copy.session().wait_until([&](const TerminalSession& s) {
        return s.output().find("\x1b[1;24r") != std::string::npos &&
               s.row_codes(24).rfind(confirm_prompt, 0) == 0;
    }));
    copy.session().signal(GetParam().signal_number);
    EXPECT_EQ(copy.session().wait_for_exit(), 128 + GetParam().signal_number);
    expect_terminal_handed_back(copy.session());
    EXPECT_EQ(read_file(file), contents);
}

const SignalCase termination_cases[] = {
    {SIGTERM, "SIGTERM", 1},
    {SIGHUP, "SIGHUP", 1},
    {SIGINT, "SIGINT", 1},
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnScrolledScreen, ::testing::ValuesIn(termination_cases),
                         name_of);

}  // namespace
}  // namespace tamborix::reliability
