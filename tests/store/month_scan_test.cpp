// Passing over the records of other months. The pass decides on raw bytes;
// the oracle is the reader itself, reading every record and keeping those
// whose date's first two bytes are the month, as the listing does.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "store/month_scan.h"
#include "store/present_records.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

using namespace std::string_literals;

// Checks three raw-byte passes against tables of hand-counted offsets, then the reader's own
// passes against plain reading. Each table row gives the data, whether it ends there, and the
// offset of the first record the pass must leave alone, which is the data's size when every record
// can go. The last test runs the same bytes through listing() in three ways and at many block
// sizes. A pass that stops too early goes unnoticed there, because the reader then reads and
// filters the record, so only the tables catch it; a dropped record of the month shows in the
// listing.
struct PassCase {
    const char* what;
    std::string data;
    bool ends_data;
    std::string month;
    std::size_t passed;  // the offset the pass stops at
};

// Quotes, commas and the CR LF count towards every offset below: 5 + 1 + 7 + 1 + 3 + 2 = 19 bytes
// here, and 5 + 1 + 7 + 1 + 6 + 2 = 22 for the March record. Changing either text shifts the
// expected numbers.
const std::string other = record_line("BOB", "01/02", "X");  // 19 bytes, January
const std::string march = record_line("ANN", "03/14", "NONE");

// Two rows show why the pass must know whether the data ends: one January record with more bytes
// to come gives 0, since a second line feed could still follow, and the same record with one
// further byte seen gives 19.
TEST(PassRecordsOutsideMonth, StopsAtTheFirstRecordItCannotPass) {
    // A field of 254 bytes can be passed and one of 255 cannot; the longest name gives 256 + 1 + 7
    // + 1 + 3 + 2 = 270. The month is compared whole with at most two bytes of the date, so "0"
    // matches the date "0" but not "01/02", and "01/" matches no date.
    const std::vector<PassCase> cases = {
        {"nothing", "", true, "03", 0},
        {"records of another month", other + other, true, "03", 38},
        {"a record of the month", other + march + other, true, "03", 19},
        {"the month compared on the date's first two bytes", record_line("A", "0", "B"), true, "0",
         0},
        {"a date shorter than the month", record_line("A", "0", "B") + march, true, "03", 13},
        {"an empty date and an empty month", record_line("A", "", "B") + other, true, "", 0},
        {"an empty month against a date", other, true, "", 19},
        {"a one-byte month against a longer date", other, true, "0", 19},
        {"a month longer than two bytes", other, true, "01/", 19},
        {"a date that shares only the month's second byte", record_line("A", "13/01", "B") + march,
         true, "03", 17},
        {"a date that shares only the month's first byte", record_line("A", "04/01", "B") + march,
         true, "03", 17},
        {"bytes not seen yet after the line end", other, false, "03", 0},
        {"one byte seen after the line end", other + "\"", false, "03", 19},
        {"another line feed after the line end", other + "\n" + other, true, "03", 0},
        {"a line feed alone", other + "\"A\",\"01/01\",\"B\"\n" + other, true, "03", 19},
        {"a carriage return alone", "\"A\",\"01/01\",\"B\"\r" + other, true, "03", 0},
        {"no line end", other + "\"A\",\"01/01\",\"B\"", true, "03", 19},
        {"a blank before the opening quote", " " + other, true, "03", 0},
        {"a blank after a closing quote", "\"A\" ,\"01/01\",\"B\"\r\n", true, "03", 0},
        {"an unquoted field", "A,\"01/01\",\"B\"\r\n", true, "03", 0},
        {"a quote inside a field", "\"A\"B\",\"01/01\",\"B\"\r\n", true, "03", 0},
        {"a 254-byte name", record_line(std::string(254, 'N'), "01/01", "B"), true, "03", 270},
        {"a 255-byte name", record_line(std::string(255, 'N'), "01/01", "B"), true, "03", 0},
        {"a 255-byte date", record_line("A", std::string(255, '1'), "B"), true, "03", 0},
        {"a 255-byte occasion", record_line("A", "01/01", std::string(255, 'O')), true, "03", 0},
        {"a 254-byte date and occasion",
         record_line("A", "01/" + std::string(251, '1'), std::string(254, 'O')) + march, true, "03",
         record_line("A", "01/" + std::string(251, '1'), std::string(254, 'O')).size()},
        {"a 300-byte name", record_line(std::string(300, 'N'), "01/01", "B"), true, "03", 0},
        {"a 1000-byte occasion", record_line("A", "01/01", std::string(1000, 'O')), true, "03", 0},
        {"line ends and commas inside quotes", record_line("A,\r\n", "01/\n", ",") + march, true,
         "03", 19},
        {"other bytes inside quotes", record_line("\xff\x00\x7f"s, "01\x01", "\x80") + march, true,
         "03", 17},
        {"a record cut at the end of the data", other + other.substr(0, 12), false, "03", 19},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pass_records_outside_month(c.data, c.ends_data, 0, c.month), c.passed);
    }
    // Starting inside the data.
    EXPECT_EQ(pass_records_outside_month(march + other + march, true, 22, "03"), 41u);
}

// A date that names no month at all is passed whatever the set holds: "13/01" and "00/01" give 17
// + 17 = 34 even with bits 1 to 12 set, and the one-byte date "3" is not taken for March.
TEST(PassRecordsOutsideMonths, PassesOnlyDatesOfNoMonthInTheSet) {
    const MonthSet march_and_december = month_bit(3) | month_bit(12);
    // The month text of each row stays empty because the set beside it takes its place.
    const std::vector<std::pair<PassCase, MonthSet>> cases = {
        {{"records of other months", other + other, true, "", 38}, march_and_december},
        {{"a record of one of the months", other + march, true, "", 19}, march_and_december},
        {{"the second month", other + record_line("A", "12/01", "B"), true, "", 19},
         march_and_december},
        {{"a month that is no month",
          record_line("A", "13/01", "B") + record_line("A", "00/01", "B"), true, "", 34},
         0x1FFE},
        {{"a one-byte date", record_line("A", "3", "B") + march, true, "", 13}, march_and_december},
        {{"a date of other digits", record_line("A", "3/01", "B") + record_line("A", "1a/01", "B"),
          true, "", 33},
         0x1FFE},
        {{"every month", other + march, true, "", 0}, 0x1FFE},
        {{"no month", other + march, true, "", 41}, 0},
        {{"a record in another form", "A,\"01/01\",\"B\"\r\n" + march, true, "", 0},
         march_and_december},
    };
    for (const auto& [c, months] : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pass_records_outside_months(c.data, c.ends_data, 0, months), c.passed);
    }
}

// Stricter than the pass above: a record goes only if its date is a real day in a month outside
// the set. "1/05" and "04/31" would be no obstacle to a pass that looks for March alone, yet both
// must stop this one.
TEST(PassDaysOutsideMonths, StopsAlsoAtEveryDateThatNamesNoDay) {
    const auto dated = [](const char* date) { return record_line("A", date, "B"); };
    // 29 February counts as a day and 30 February does not, as the dates carry no year. The first
    // row passes 19 + 17 + 17 = 53 bytes.
    const PassCase cases[] = {
        {"days of other months", other + dated("02/29") + dated("12/31"), true, "", 53},
        {"a day of the month", other + march, true, "", 19},
        {"the 31st of a short month", other + dated("04/31"), true, "", 19},
        {"the 30th of February", dated("02/30") + other, true, "", 0},
        {"a one-digit month", other + dated("1/05"), true, "", 19},
        {"a one-digit day", dated("01/5") + other, true, "", 0},
        {"month 13 and day 00", dated("13/01") + dated("01/00"), true, "", 0},
        {"a date with another separator", other + dated("01-05"), true, "", 19},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pass_days_outside_months(c.data, c.ends_data, 0, month_bit(3)), c.passed);
    }
}

// The listing's loop over a reader: reading every record, with the pass
// before each record, or with the pass that hands on the month's lines.
enum class Pass { None, Outside, HandingOn };

// The three ways differ only in what happens before each read, so their outcomes can be compared
// directly. A pass may stop at any record it cannot judge; the loop then reads that one normally
// and tries the pass again.
ReadOutcome listing(std::string_view bytes, std::size_t block_size, std::string_view month,
                    Pass pass) {
    MemorySource source(bytes);
    RecordReader reader(source, bytes.size(), block_size);
    ReadOutcome outcome;
    const auto add = [&](std::vector<std::string> fields) {
        // Both the records read and the records handed on go through this filter. substr accepts
        // an empty date, which then matches only an empty month.
        if (std::string_view(fields[1]).substr(0, 2) == month)
            outcome.records.push_back(std::move(fields));
    };
    for (;;) {
        // The pass comes before the end test because it may use up the last records; reading after
        // that would find nothing and be taken for an incomplete record.
        if (pass == Pass::Outside) reader.pass_records_outside_month(month);
        if (pass == Pass::HandingOn)
            reader.pass_records_outside_month(month, [&](const WrittenRecord& written) {
                // The written fields are copied into strings here, so the outcome does not depend
                // on how long the reader keeps the bytes behind them.
                add({std::string(written.name), std::string(written.date),
                     std::string(written.occasion)});
            });
        if (reader.at_end_of_data()) break;
        auto fields = read_fields(reader);
        // A record that cannot be read ends the listing, and the records collected so far are kept
        // for the comparison.
        if (!fields) {
            outcome.incomplete = true;
            return outcome;
        }
        add(std::move(*fields));
    }
    EXPECT_TRUE(reader.at_end_of_data());
    return outcome;
}

std::string mixed_lines(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name(i * 7 % 40, static_cast<char>('A' + i % 26));
        // Every fifth line is a March one, 12 of the 60 used below. Their dates are "03/00" and
        // "03/05" in turn; the first is no day, which does not matter to a pass that compares
        // months.
        bytes += record_line(name, i % 5 == 0 ? "03/0" + std::to_string(i % 10) : "01/15",
                             std::string(i * 11 % 30, 'o'));
    }
    return bytes;
}

TEST(PassRecordsOutsideMonth, ListsWhatReadingEveryRecordLists) {
    const std::string lines = mixed_lines(60);
    const std::vector<std::pair<const char*, std::string>> files = {
        {"written lines of two months", lines},
        {"LF-only lines", "\"A\",\"01/01\",\"B\"\n\"C\",\"03/01\",\"D\"\n" + lines},
        {"CR LF LF", other + "\n" + march + "\n\n" + other},
        {"an empty line puts the rest out of step", other + "\r\n" + lines},
        {"a quote inside a name puts the rest out of step",
         lines.substr(0, 300) + "\"A\"B\",\"01/01\",\"03/\"\r\n" + lines},
        {"255-byte fields", record_line(std::string(255, 'N'), "01/01", "X") + lines +
                                record_line("A", "01/01", std::string(255, 'O')) + lines},
        {"byte 26 after a line", lines.substr(0, 400) + "\x1a" + lines},
        {"byte 26 inside a field", other + "\"A\x1a\",\"03/01\",\"B\"\r\n" + march},
        {"blanks at the end", lines + "  "},
        {"no line end at the end", lines + "\"A\",\"03/01\",\"B\""},
        {"an unquoted last field without a line end", lines + "\"A\",\"01/01\",B"},
        {"unquoted fields", "A,01/01,B\r\nC,03/01,D\r\n" + lines},
    };
    for (const auto& [what, bytes] : files) {
        // "0" and the empty month match none of the regularly written lines, so there the passes
        // must not bring in a record that plain reading leaves out.
        for (const std::string month : {"03", "01", "0", ""}) {
            // Small blocks split fields and line ends between two reads, 19 is exactly the length
            // of the January record, and the largest block exceeds every file here. With 12 files
            // and 4 months this makes 432 combinations.
            for (const std::size_t block :
                 std::to_array<std::size_t>({1, 2, 3, 7, 19, 64, 128, 4096, 65536})) {
                SCOPED_TRACE(std::string(what) + ", month '" + month + "', block " +
                             std::to_string(block));
                // Plain reading is the standard for both passes, including where the lines are out
                // of step and its result is itself odd.
                const ReadOutcome every = listing(bytes, block, month, Pass::None);
                EXPECT_EQ(listing(bytes, block, month, Pass::Outside), every);
                EXPECT_EQ(listing(bytes, block, month, Pass::HandingOn), every) << "handing on";
            }
        }
    }
}

}  // namespace
}  // namespace tamborix::test
