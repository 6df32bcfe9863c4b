// Listing another month, chosen from the main menu.
#include <string>
#include <vector>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

// Drives the month prompt that the main menu opens on S, against one fixed set of nine records
// spread over four months. SetUp writes the records, starts the program on a pinned June date and
// returns once the menu shows, so a test body can send its key at once. From there a test waits
// for the bare prompt, types an entry and reads the screen: either the prompt again or a listing
// from row 6 down. The records are deliberately out of date order, which lets file order be told
// from sorted order.
class MonthSearch : public AppTest {
  protected:
    void SetUp() override {
        write_occasions(
            record_line("JAN FIRST", "01/05", "BIRTHDAY") +
            record_line("JAN SHORT", "1/05", "NONE") + record_line("APRIL FOOL", "04/01", "JOKE") +
            record_line("APRIL SHOWER", "04/15", "RAIN") +
            record_line("MAY DAY", "05/01", "HOLIDAY") +
            record_line("APRIL TWO", "04/01", "PARTY") + record_line("DECEMBER", "12/25", "FEAST") +
            record_line("ADVENT", "12/03", "CANDLES") + record_line("YULE", "12/25", "LOG"));
        // In June none of these is this month's.
        start({}, pinned_date("2027-06-15"));
        // Where the menu lands depends on this month's records.
        ASSERT_TRUE(wait_for_row_with(menu_text, 30s));
    }

    // The prompt alone on a cleared screen, waiting with the cursor shown.
    bool wait_for_prompt_alone() {
        return session().wait_until(
            [&](const TerminalSession& s) {
                // Whole rows are compared, so an entry still standing after the prompt keeps the
                // wait going.
                if (row(1) != padded(month_prompt)) return false;
                for (int r = 2; r <= 25; ++r) {
                    if (row(r) != blank_row) return false;
                }
                // The prompt fills columns 1 to 23, its closing blank included, so typing starts
                // in column 24.
                return s.cursor() == e2e::EmulatorCursor{1, 24, true};
            },
            e2e::default_timeout, "the month prompt alone on row 1, the cursor after it");
    }
};

// Greater than "12" as text: asked again on a cleared screen. December with
// a day is not among them.
TEST_F(MonthSearch, EntriesGreaterThan12AreAskedAgainAndOneListsNothing) {
    session().send("s");
    ASSERT_TRUE(wait_for_prompt_alone());

    // Text order decides: "7" and "2/25" lose on the first character, "13" and "20" on an early
    // digit, "120" and "12025" by being longer than the "12" they begin with.
    for (const std::string typed : {"7", "2", "9", "13", "20", "120", "12025", "2/25"}) {
        session().send(typed);
        // Seeing the entry echoed first matters: otherwise the prompt from before the typing could
        // pass for the one asked again.
        ASSERT_TRUE(wait_for(1, 24, typed)) << typed;
        session().send("\r");
        ASSERT_TRUE(wait_for_prompt_alone()) << typed << " was not asked again";
    }

    // "1" is a prefix of "12" and so sorts below it. It is accepted, yet matches neither "01/05"
    // nor "1/05", so the closing line comes straight under the heading.
    session().send("1\r");
    ASSERT_TRUE(wait_for(6, 26, end_of_data));
    const auto heading = listing_heading();
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(row(r), nth_row(heading, r)) << "row " << r;
    EXPECT_EQ(row(6), padded(end_of_data, 26));
    EXPECT_TRUE(wait_for(8, 1, menu_text));
}

// One expected row of a listing; blinking is true where the record's day is the one typed after
// the month.
struct ListedRecord {
    std::string name;
    std::string date;
    std::string occasion;
    bool blinking;
};

struct MonthEntry {
    const char* label;
    // Sent exactly as it stands, blanks included; the test adds the Return.
    std::string typed;
    std::vector<ListedRecord> listed;
};

// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// parameter.
void PrintTo(const MonthEntry& param, std::ostream* out) {
    *out << param.label;
}

class MonthSearchEntries : public MonthSearch, public ::testing::WithParamInterface<MonthEntry> {};

// Each entry runs in a fresh fixture, with its own program and file. The menu key is a capital S
// here and a small one in the test above.
TEST_P(MonthSearchEntries, ListsTheMonthInFileOrderAndHighlightsTheTypedDay) {
    const MonthEntry& entry = GetParam();
    session().send("S");
    ASSERT_TRUE(wait_for_prompt_alone());
    session().send(entry.typed + "\r");

    // Records start on row 6, one to a row: three for April put the closing line on row 9, none
    // for November leaves it on row 6.
    const int closing_row = 6 + static_cast<int>(entry.listed.size());
    // The closing line comes after the records, so once it shows the rows above can be read
    // without further waiting.
    ASSERT_TRUE(wait_for(closing_row, 26, end_of_data)) << row(closing_row);
    for (std::size_t i = 0; i < entry.listed.size(); ++i) {
        const ListedRecord& record = entry.listed[i];
        const int r = 6 + static_cast<int>(i);
        EXPECT_EQ(row(r), listing_row(record.name, record.date, record.occasion));
        // The stretch runs from column 4 to the end of the occasion, 62 cells for "JOKE", so the
        // blinking has to cover the whole record.
        expect_colour(r, 4, 58 + record.occasion.size(), 15, record.blinking);
    }
    EXPECT_TRUE(wait_for(closing_row + 2, 1, menu_text));
}

// The entries after "12" show that a slash, a blank or a dash may stand before the day. An entry
// without a day highlights nothing, and a day with no record in its month, as in "11/02", still
// gives a normal empty listing.
INSTANTIATE_TEST_SUITE_P(
    Entries, MonthSearchEntries,
    ::testing::Values(MonthEntry{"AprilFirst",
                                 "04/01",
                                 {{"APRIL FOOL", "04/01", "JOKE", true},
                                  {"APRIL SHOWER", "04/15", "RAIN", false},
                                  {"APRIL TWO", "04/01", "PARTY", true}}},
                      MonthEntry{"LeadingBlank", " 05", {{"MAY DAY", "05/01", "HOLIDAY", false}}},
                      MonthEntry{"December",
                                 "12",
                                 {{"DECEMBER", "12/25", "FEAST", false},
                                  {"ADVENT", "12/03", "CANDLES", false},
                                  {"YULE", "12/25", "LOG", false}}},
                      MonthEntry{"DecemberWithADay",
                                 "12/25",
                                 {{"DECEMBER", "12/25", "FEAST", true},
                                  {"ADVENT", "12/03", "CANDLES", false},
                                  {"YULE", "12/25", "LOG", true}}},
                      MonthEntry{"DecemberWithABlankAndADay",
                                 "12 03",
                                 {{"DECEMBER", "12/25", "FEAST", false},
                                  {"ADVENT", "12/03", "CANDLES", true},
                                  {"YULE", "12/25", "LOG", false}}},
                      MonthEntry{"NovemberWithADay", "11/02", {}},
                      MonthEntry{"DecemberAfterADash",
                                 "12-25",
                                 {{"DECEMBER", "12/25", "FEAST", true},
                                  {"ADVENT", "12/03", "CANDLES", false},
                                  {"YULE", "12/25", "LOG", true}}}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace tamborix::app_test
