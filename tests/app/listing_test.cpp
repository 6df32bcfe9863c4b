// The start screen and the listing of this month's occasions.
#include <array>
#include <string>
#include <vector>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

using Listing = AppTest;

TEST_F(Listing, TitleFirstThenTheHeadingBoxAndTheMonthsRecordsWithTodaysBlinking) {
    const std::vector<std::array<std::string, 3>> records = {
        {"ANN", m_dates.another_month(), "WEDDING"},
        {"BOB", m_dates.this_month_other_day(), "BIRTHDAY"},
        {"CAROL JONES", m_dates.today(), "ANNIVERSARY"},
        {"DAN", "1/05", "BIRTHDAY"},  // "1/" is no month
        {"EVE", m_dates.this_month_other_day(), "NONE"},
    };
    std::string file;
    for (const auto& [name, date, occasion] : records) file += record_line(name, date, occasion);
    write_occasions(file);
    start();

    // Today's record plays its tunes before its row is printed.
    ASSERT_TRUE(wait_for(9, 26, end_of_data, 30s)) << row(9);

    // The title came first, alone on the screen.
    const auto title = first_moment(0, [](const e2e::TerminalEmulator& t) {
        return t.row_codes(2).substr(29, 8) == "TAMBORIX";
    });
    ASSERT_TRUE(title);
    EXPECT_EQ(title->row_codes(1), blank_row);
    EXPECT_EQ(title->row_codes(2), padded("TAMBORIX", 30));
    // Blinking text appears shown; the program blinks it by itself.
    for (int c = 30; c < 38; ++c) {
        EXPECT_EQ(title->cell(2, c).pc_foreground(), 15) << "column " << c;
        EXPECT_FALSE(title->cell(2, c).blink) << "column " << c;
    }
    const auto heading = listing_heading();
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(row(r), nth_row(heading, r)) << "row " << r;
    expect_colour(1, 1, 49, 15, false);
    expect_colour(2, 1, 79, 15, false);
    expect_colour(3, 1, 79, 15, false);
    expect_colour(4, 1, 79, 15, false);

    EXPECT_EQ(row(6), listing_row("BOB", m_dates.this_month_other_day(), "BIRTHDAY"));
    EXPECT_EQ(row(7), listing_row("CAROL JONES", m_dates.today(), "ANNIVERSARY"));
    EXPECT_EQ(row(8), listing_row("EVE", m_dates.this_month_other_day(), "NONE"));
    // The columns spelled out once: filler 196 up to 31, the date at 32,
    // filler up to 61, the occasion at 62.
    EXPECT_EQ(text(6, 4, 3), "BOB");
    EXPECT_EQ(text(6, 7, 25), std::string(25, '\xC4'));
    EXPECT_EQ(text(6, 32, 5), m_dates.this_month_other_day());
    EXPECT_EQ(text(6, 37, 25), std::string(25, '\xC4'));
    EXPECT_EQ(text(6, 62, 9), "BIRTHDAY ");
    EXPECT_EQ(row(9), padded(end_of_data, 26));

    expect_colour(6, 4, 58 + 8, 15, false);
    expect_colour(7, 4, 58 + 11, 15, true);
    expect_colour(8, 4, 58 + 4, 15, false);
    expect_colour(9, 26, 17, 15, true);

    EXPECT_TRUE(wait_for(11, 1, menu_text));
}

TEST_F(Listing, ANameLongerThanTheFillerIsPrintedWithoutFillerAndTheListingGoesOn) {
    const std::string long_name = "MARIA ALEXANDRA KATHARINA VON HOHENSTEIN";
    ASSERT_EQ(long_name.size(), 40u);
    write_occasions(record_line(long_name, m_dates.this_month_other_day(), "BIRTHDAY") +
                    record_line("BOB", m_dates.this_month_other_day(), "NONE"));
    start();

    ASSERT_TRUE(wait_for(8, 26, end_of_data));
    // Its first 28 characters show; the date and its filler cover the rest.
    EXPECT_EQ(text(6, 4, 28), long_name.substr(0, 28));
    EXPECT_EQ(row(6), listing_row(long_name, m_dates.this_month_other_day(), "BIRTHDAY"));
    EXPECT_EQ(row(7), listing_row("BOB", m_dates.this_month_other_day(), "NONE"));
    EXPECT_TRUE(wait_for(10, 1, menu_text));
}

// How many records of the month there are decides where the listing ends.
struct MonthRecords {
    const char* label;
    bool file_exists;
    int records;
};

void PrintTo(const MonthRecords& param, std::ostream* out) {
    *out << param.label;
}

class ListingRows : public AppTest, public ::testing::WithParamInterface<MonthRecords> {};

// Records of the month take rows 6 to 17; each one after the twelfth
// scrolls the screen up a row, heading first, and takes row 17. The closing
// line, the menu and the count-up follow below and never scroll.
TEST_P(ListingRows, RecordsTakeARowEachAndTheCountUpStaysOnTheScreen) {
    const MonthRecords& param = GetParam();
    const int n = param.records;
    auto name = [](int k) { return "PERSON " + std::to_string(100 + k).substr(1); };
    if (param.file_exists) {
        std::string file;
        for (int k = 1; k <= n; ++k) {
            file += record_line(name(k), m_dates.this_month_other_day(),
                                "OCCASION " + std::to_string(k));
            file += record_line("OTHER", m_dates.another_month(), "NOT LISTED");
        }
        write_occasions(file);
    }
    start();

    const int scrolled = n > 12 ? n - 12 : 0;
    const int closing_row = 6 + (n > 12 ? 12 : n);
    const int menu_row = closing_row + 2;
    const int count_row = closing_row + 5;
    ASSERT_TRUE(wait_for_count(count_row, 3)) << row(count_row);

    std::vector<std::string> expected(25, blank_row);
    const auto heading = listing_heading();
    for (int r = 1; r <= 5; ++r) {
        if (r - scrolled >= 1) nth_row(expected, r - scrolled) = nth_row(heading, r);
    }
    for (int k = 1; k <= n; ++k) {
        const int r = n > 12 ? 17 - (n - k) : 5 + k;
        if (r >= 1) {
            nth_row(expected, r) = listing_row(name(k), m_dates.this_month_other_day(),
                                               "OCCASION " + std::to_string(k));
        }
    }
    nth_row(expected, closing_row) = padded(end_of_data, 26);
    nth_row(expected, menu_row) = padded(menu_text);
    for (int r = 1; r <= 25; ++r) {
        if (r == count_row) {
            EXPECT_EQ(text(r, 1, 55), padded(count_up_text, 20).substr(0, 55));
        } else {
            EXPECT_EQ(row(r), nth_row(expected, r)) << "row " << r;
        }
    }

    // A few counts later nothing has moved.
    const int count = *count_on(count_row);
    std::vector<std::string> before;
    for (int r = 1; r <= 25; ++r) before.push_back(row(r));
    ASSERT_TRUE(wait_for_count(count_row, count + 4));
    for (int r = 1; r <= 25; ++r) {
        if (r == count_row) {
            EXPECT_EQ(text(r, 1, 55), nth_row(before, r).substr(0, 55));
            EXPECT_EQ(text(r, 61, 20), nth_row(before, r).substr(60));
        } else {
            EXPECT_EQ(row(r), nth_row(before, r)) << "row " << r;
        }
    }
    // Listing does not make the file.
    EXPECT_EQ(exists(occasion_file), param.file_exists);
}

INSTANTIATE_TEST_SUITE_P(Counts, ListingRows,
                         ::testing::Values(MonthRecords{"FirstRunWithoutFile", false, 0},
                                           MonthRecords{"EmptyFile", true, 0},
                                           MonthRecords{"Five", true, 5},
                                           MonthRecords{"Twelve", true, 12},
                                           MonthRecords{"Thirteen", true, 13},
                                           MonthRecords{"Thirty", true, 30}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace tamborix::app_test
