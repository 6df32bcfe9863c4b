// How the program ends: the report of a run-time error, the break key.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

struct Damage {
    const char* label;
    std::string tail;    // what follows a good record of this month
    const char* reason;  // of the line on standard error
};

void PrintTo(const Damage& param, std::ostream* out) {
    *out << param.label;
}

// Whether exactly one file of the program's source has that name, and it has
// that line.
bool names_a_line_of_the_source(const std::string& name, int line) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(TAMBORIX_SOURCE_DIRECTORY) / "src"))
        if (entry.path().filename() == name) found.push_back(entry.path());
    if (found.size() != 1) return false;
    std::ifstream source(found.front());
    std::string text;
    int lines = 0;
    while (std::getline(source, text)) ++lines;
    return line <= lines;
}

class DamagedFile : public AppTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, TheReportGoesOnANewRowBelowTheListingAndTheStatusIsOne) {
    const std::string record = record_line("ANN", m_dates.this_month_other_day(), "BIRTHDAY");
    write_occasions(record + GetParam().tail);
    start();

    EXPECT_EQ(session().wait_for_exit(30s), 1);
    // The record's row ends with the cursor on row 7; the report starts on
    // the row after it.
    const std::string report = row(8).substr(0, row(8).find_last_not_of(' ') + 1);
    const std::string prefix = "Error 62 at pgm-ctr: ";
    ASSERT_GT(report.size(), prefix.size()) << report;
    EXPECT_EQ(report.substr(0, prefix.size()), prefix);
    // The place: a whole number of at least 1.
    const std::string place = report.substr(prefix.size());
    EXPECT_NE(place[0], '0') << report;
    EXPECT_TRUE(std::all_of(place.begin(), place.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    })) << report;
    for (int c = 1; c <= static_cast<int>(report.size()); ++c) {
        const EmulatorCell found = cell(8, c);
        if (found.code != ' ') {
            EXPECT_EQ(found.pc_foreground(), 7) << "column " << c;
        }
        EXPECT_EQ(found.pc_background(), 0) << "column " << c;
        EXPECT_FALSE(found.blink) << "column " << c;
    }
    // The screen above stays as it was.
    const auto heading = listing_heading();
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(row(r), nth_row(heading, r)) << "row " << r;
    EXPECT_EQ(row(6), listing_row("ANN", m_dates.this_month_other_day(), "BIRTHDAY"));
    EXPECT_EQ(row(7), blank_row);
    // Once the terminal is handed back, one plain line on standard error
    // below the report says what failed and where; the terminal wraps it,
    // and the cursor is on the row after it.
    std::string notice;
    int after = 9;
    for (; after <= 25 && row(after) != blank_row; ++after) notice += row(after);
    notice.erase(notice.find_last_not_of(' ') + 1);
    std::smatch named;
    ASSERT_TRUE(std::regex_match(
        notice, named,
        std::regex(R"(tamborix: (.*) \(error 62 at ([a-z_]+\.cpp):([1-9][0-9]*)\))")))
        << notice;
    EXPECT_EQ(named[1], std::string("cannot read TAMBORIX: ") + GetParam().reason);
    EXPECT_TRUE(names_a_line_of_the_source(named[2], std::stoi(named[3]))) << notice;
    EXPECT_EQ(session().cursor(), (e2e::EmulatorCursor{after, 1, true}));
    // The file is only read.
    EXPECT_EQ(occasions(), record + GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile,
                         ::testing::Values(Damage{"LastLineWithTwoFields", "\"BOB\",\"05/05\"\r\n",
                                                  "line 2 has two fields"},
                                           Damage{"TrailingBlanks", "   ", "line 2 is empty"},
                                           Damage{"EmptyLastLine", "\r\n", "line 2 is empty"},
                                           Damage{"UnfinishedLastLine", "\"BOB\",\"05/0",
                                                  "line 2 is not finished"}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

using BreakKey = AppTest;

TEST_F(BreakKey, InTheMainMenuItEndsWithStatusZeroAndNoReport) {
    write_occasions("");
    start();
    ASSERT_TRUE(wait_for_count(11, 3));
    session().send("\x1c");
    EXPECT_EQ(session().wait_for_exit(30s), 0);
    EXPECT_FALSE(row_with("Error").has_value());
    EXPECT_EQ(row(8), padded(menu_text));
    EXPECT_TRUE(shows(11, 20, count_up_text));
}

}  // namespace
}  // namespace tamborix::app_test
