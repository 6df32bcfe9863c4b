// The terminal goes away under the program (the pseudo-terminal's master
// side is closed) at each kind of moment: the program ends within two
// seconds as after a hang-up, leaves no process spinning behind, and its
// occasion file is whole. Once with the hang-up signal delivered, once with
// it blocked, so that only the program's reads and writes can notice.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

// Brings a newly started copy to one point of its run. When reach returns false, the test stops at
// its assertion and never hangs up, so a missed moment can't pass for a good ending.
struct Moment {
    const char* name;
    std::function<bool(Copy&)> reach;
};

const Moment moments[] = {
    {"AtTheFirstOutput",
     [](Copy& c) {
         // Any output at all is enough, so the hang-up may come before the main menu is up.
         return c.session().wait_until(
             [](const TerminalSession& s) { return !s.output().empty(); });
     }},
    {"DuringTheCountUp",
     [](Copy& c) {
         // Some counts shown from column 56.
         return c.wait_for_main_menu() && c.session().wait_until([&](const TerminalSession&) {
             // The row is tested before it is used, as the count-up line may not be on screen yet.
             // The cast matters because isdigit is undefined for negative values, which a plain
             // char of 128 or more can give.
             const auto row = c.row_with("COUNT-UP TO 200 IN PROGRESS---->");
             return row && std::isdigit(static_cast<unsigned char>(c.row(*row)[56]));
         });
     }},
    {"AtTheEntryScreen", [](Copy& c) { return c.wait_for_main_menu() && c.open_entry_screen(); }},
    {"InALineEntry",
     [](Copy& c) {
         if (!c.wait_for_main_menu() || !c.open_entry_screen()) return false;
         // The first "a" picks adding and the rest is typed as the name. With no return sent, the
         // line entry stays open.
         c.send("aHalf typ");
         return c.session().wait_for_text(7, name_prompt + "Half typ");
     }},
    {"AtADeletionOffer",
     [](Copy& c) {
         return c.wait_for_main_menu() && c.open_entry_screen() && c.open_delete_dialogue() &&
                c.offer_for("Off");
     }},
};

// The pointer refers to an element of the moments array, which lasts as long as the program.
struct VanishingCase {
    const Moment* moment;
    bool hang_up_blocked;
};

void PrintTo(const VanishingCase& c, std::ostream* out) {
    *out << c.moment->name << (c.hang_up_blocked ? ", hang-up blocked" : "");
}

class VanishingTerminal : public ::testing::TestWithParam<VanishingCase> {};

TEST_P(VanishingTerminal, EndsPromptlyWithTheFileWhole) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    std::string contents;
    for (int i = 0; i < 200; ++i)
        contents += record_line("Person " + std::to_string(i), date_in_other_month(), "NONE");
    // The record to be offered has 200 others on each side, so the deletion is held in the middle
    // of the file.
    contents += record_line("Offered", date_in_other_month(), "NONE");
    for (int i = 200; i < 400; ++i)
        contents += record_line("Person " + std::to_string(i), date_in_other_month(), "NONE");
    write_file(file, contents);

    std::vector<std::string> launcher;
    if (GetParam().hang_up_blocked) launcher.push_back(hang_up_blocking_launcher());
    Copy copy(directory.path(), launcher);
    ASSERT_TRUE(GetParam().moment->reach(copy));

    copy.session().hang_up();
    const auto status = copy.session().wait_for_exit(2s);
    ASSERT_TRUE(status.has_value()) << "still running two seconds after its terminal went away";
    // The same status is expected whether the signal arrives or is blocked: SIGHUP is 1, so 129.
    EXPECT_EQ(*status, 128 + SIGHUP);
    // No deletion was answered and no entry confirmed, so the file must match byte for byte.
    EXPECT_EQ(read_file(file), contents);
    EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{occasion_file});
}

std::vector<VanishingCase> vanishing_cases() {
    std::vector<VanishingCase> cases;
    for (const Moment& m : moments) {
        cases.push_back({&m, false});
        cases.push_back({&m, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, VanishingTerminal, ::testing::ValuesIn(vanishing_cases()),
                         [](const auto& test_case) {
                             // Each moment appears twice, so the suffix keeps the test names
                             // unique.
                             return std::string(test_case.param.moment->name) +
                                    (test_case.param.hang_up_blocked ? "_HangUpBlocked"
                                                                     : "_HangUpDelivered");
                         });

}  // namespace
}  // namespace tamborix::reliability
