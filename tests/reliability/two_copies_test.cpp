// Two copies of the program in two terminals on the same directory lose no
// record: an add in one while the other deletes, two deletions at once, and
// many of both interleaved. A copy's change never waits for the other copy's
// dialogue, only for the other's change itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

using Clock = std::chrono::steady_clock;

std::string lines_of(const std::vector<std::string>& names) {
    std::string contents;
    for (const auto& name : names) contents += record_line(name, date_in_other_month(), "NONE");
    return contents;
}

const std::vector<std::string> people = {"Ann Old", "Bob Old", "Cid Kept", "Dee Kept", "Eve Kept"};

// Where copy B is held while copy A adds, and how B then finishes deleting
// "Ann Old".
struct HeldDeletion {
    const char* name;
    std::function<bool(Copy&)> hold;
    const char* finish_keys;
};

void PrintTo(const HeldDeletion& c, std::ostream* out) {
    *out << c.name;
}

const HeldDeletion held_deletions[] = {
    {"AtTheNamePrompt", [](Copy& b) { return b.open_delete_dialogue(); }, "Ann\ry"},
    // B has read part of the file and holds its copy open at the question.
    {"AtTheOffer", [](Copy& b) { return b.open_delete_dialogue() && b.offer_for("Ann"); }, "y"},
};

class AddWhileTheOtherDeletes : public ::testing::TestWithParam<HeldDeletion> {};

TEST_P(AddWhileTheOtherDeletes, TheAddCompletesAndBothChangesStay) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    write_file(file, lines_of(people));

    Copy b(directory.path());
    ASSERT_TRUE(b.wait_for_main_menu() && b.open_entry_screen());
    ASSERT_TRUE(GetParam().hold(b));

    Copy a(directory.path());
    ASSERT_TRUE(a.wait_for_main_menu() && a.open_entry_screen());
    ASSERT_TRUE(a.fill_in_record("Fay New", date_in_other_month(), "NONE"));
    ASSERT_TRUE(a.confirm_record()) << "the add waited for the other copy's dialogue";
    EXPECT_EQ(read_file(file), lines_of(people) + lines_of({"Fay New"}));

    b.send(GetParam().finish_keys);
    ASSERT_TRUE(b.wait_for_main_menu());
    EXPECT_EQ(read_file(file),
              lines_of({"Bob Old", "Cid Kept", "Dee Kept", "Eve Kept", "Fay New"}));
    EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{occasion_file});
}

INSTANTIATE_TEST_SUITE_P(Held, AddWhileTheOtherDeletes, ::testing::ValuesIn(held_deletions),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class TwoDeletionsAtOnce : public ::testing::TestWithParam<bool> {};

TEST_P(TwoDeletionsAtOnce, BothRecordsAreGoneAndNoOtherIs) {
    const bool answered_together = GetParam();
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    write_file(file, lines_of(people));

    Copy a(directory.path()), b(directory.path());
    for (auto [copy, name] : {std::pair{&a, "Ann"}, std::pair{&b, "Bob"}}) {
        ASSERT_TRUE(copy->wait_for_main_menu() && copy->open_entry_screen());
        ASSERT_TRUE(copy->open_delete_dialogue() && copy->offer_for(name));
    }
    a.send("y");
    if (!answered_together) {
        ASSERT_TRUE(a.wait_for_main_menu());
    }
    b.send("y");
    ASSERT_TRUE(a.wait_for_main_menu());
    ASSERT_TRUE(b.wait_for_main_menu());
    EXPECT_EQ(read_file(file), lines_of({"Cid Kept", "Dee Kept", "Eve Kept"}));
    EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{occasion_file});
}

INSTANTIATE_TEST_SUITE_P(Answers, TwoDeletionsAtOnce, ::testing::Bool(), [](const auto& test_case) {
    return test_case.param ? "Together" : "OneAfterTheOther";
});

// Keys for a copy, each sent once the previous step shows its result.
struct Step {
    std::string keys;
    std::function<bool(const Copy&)> done;
};

// When each step's keys went out and when its result showed.
struct StepTimes {
    Clock::time_point sent, done;
};

// Runs two copies' steps side by side, with a random pause before each
// step's keys, reading both terminals in turns. False on a step that does
// not finish in time.
bool run_side_by_side(Copy& a, const std::vector<Step>& a_steps, std::vector<StepTimes>& a_times,
                      Copy& b, const std::vector<Step>& b_steps, std::vector<StepTimes>& b_times,
                      std::mt19937& random) {
    struct Runner {
        Copy& copy;
        const std::vector<Step>& steps;
        std::vector<StepTimes>& times;
        bool sent = false;
        Clock::time_point at = Clock::now();
    };
    Runner runners[] = {{a, a_steps, a_times}, {b, b_steps, b_times}};
    std::uniform_int_distribution<int> pause_ms(0, 120);
    const auto deadline = Clock::now() + 90s;
    while (Clock::now() < deadline) {
        bool all_done = true;
        for (Runner& r : runners) {
            r.copy.session().read_output_for(2ms);
            const std::size_t next = r.times.size();
            if (next >= r.steps.size()) continue;
            all_done = false;
            if (!r.sent) {
                if (Clock::now() < r.at) continue;
                r.copy.send(r.steps[next].keys);
                r.sent = true;
                r.at = Clock::now();
            } else if (r.steps[next].done(r.copy)) {
                r.times.push_back({r.at, Clock::now()});
                r.sent = false;
                r.at = Clock::now() + std::chrono::milliseconds(pause_ms(random));
            } else if (Clock::now() > r.at + 10s) {
                ADD_FAILURE() << "step " << next << " of a copy did not finish";
                return false;
            }
        }
        if (all_done) return true;
    }
    return false;
}

TEST(TwoCopiesInterleaved, AddsAndDeletionsAtRandomMomentsLoseNoRecord) {
    constexpr int deletions = 8, adds = 12;
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    // A large file, so that each deletion's copy takes a while.
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        if (i % 250 == 0) names.push_back("D0" + std::to_string(i / 250) + " to delete");
        names.push_back("Bulk " + std::to_string(i));
    }
    write_file(file, lines_of(names));

    auto main_menu = [](const Copy& c) { return c.row_with(main_menu_text).has_value(); };
    auto entry_screen = [](const Copy& c) { return c.shows_fresh_entry_screen(); };
    auto row_starts = [](int row, std::string text) {
        return [row, text](const Copy& c) { return c.row(row).rfind(text, 0) == 0; };
    };

    std::vector<Step> deleting = {{"", main_menu}};
    for (int k = 0; k < deletions; ++k) {
        deleting.push_back({"u", entry_screen});
        deleting.push_back({"d", row_starts(15, "? ")});
        deleting.push_back({"D0" + std::to_string(k) + "\ry", main_menu});
    }
    std::vector<Step> adding = {{"", main_menu}, {"u", entry_screen}};
    for (int k = 0; k < adds; ++k) {
        adding.push_back({"a", row_starts(7, name_prompt)});
        adding.push_back(
            {"Added " + std::to_string(k) + "\r", row_starts(8, "      " + date_prompt)});
        adding.push_back({date_in_other_month() + "\r", row_starts(9, "   " + occasion_prompt)});
        adding.push_back({"\r", row_starts(11, confirm_prompt)});
        adding.push_back({"Y\r", entry_screen});
    }

    Copy a(directory.path()), b(directory.path());
    std::mt19937 random(20261222);  // fixed: a failure repeats with the same pauses
    std::vector<StepTimes> add_times, delete_times;
    ASSERT_TRUE(run_side_by_side(a, adding, add_times, b, deleting, delete_times, random));

    // How many adds were confirmed between the other copy's typing of a name to
    // delete and its listing afterwards.
    int overlapping = 0;
    for (std::size_t i = 6; i < adding.size(); i += 5) {
        for (std::size_t j = 3; j < deleting.size(); j += 3) {
            if (add_times[i].sent < delete_times[j].done &&
                delete_times[j].sent < add_times[i].done) {
                ++overlapping;
                break;
            }
        }
    }
    RecordProperty("adds_during_a_deletion", overlapping);
    std::printf("%d of %d adds were confirmed during a deletion step\n", overlapping, adds);

    std::vector<std::string> expected;
    for (const auto& name : names)
        if (name.rfind("D0", 0) != 0) expected.push_back(name);
    for (int k = 0; k < adds; ++k) expected.push_back("Added " + std::to_string(k));
    const std::string after = read_file(file);
    EXPECT_EQ(after.size(), lines_of(expected).size());
    EXPECT_TRUE(after == lines_of(expected)) << "records lost, doubled or out of order";
    EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{occasion_file});
}

}  // namespace
}  // namespace tamborix::reliability
