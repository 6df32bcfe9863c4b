// The reading rules over bytes in memory, with block sizes from one byte (a
// block boundary at every offset) to one block for the whole input: every
// size must read the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_test_support.h"

namespace tamborix::test {
namespace {

using namespace std::string_literals;
using Fields = std::vector<std::string>;

// Each case is a whole input and the outcome of reading it to its end; the initialisers below rely
// on this order of fields.
struct ReaderCase {
    const char* what;
    // A std::string can hold zero bytes, but a plain literal converted to one stops at the first
    // zero, so a case containing one needs the s suffix.
    std::string bytes;
    // Complete records only: fields read before the data breaks off are not listed, so a line with
    // just A and B adds nothing here and sets incomplete.
    std::vector<Fields> records;
    bool incomplete;  // error 62 after the records
};

// At 255 bytes the reader ends a field without looking at the next byte, so whatever follows, even
// a closing quote or a comma, is left for the next field.
const std::string a255(255, 'A');

// The table is built on the first call, which comes from a running test, so namespace-scope
// strings such as a255 are already initialised by then.
const std::vector<ReaderCase>& reader_cases() {
    // Reading has no resynchronisation: fields are grouped in threes whatever line they came from.
    // After a quoted 255-byte field the leftover quote opens a field holding just the comma, 03/14
    // then runs unquoted up to its comma and keeps its quote, and NONE is left alone, hence
    // incomplete. Two cases are sized to put byte 26 first in a 128-byte block: 115 + 1 + 7 + 1 +
    // 2 + 2 = 128, and 129 + 255 = 384.
    static const std::vector<ReaderCase> cases = {
        {"empty file", "", {}, false},
        {"ANN 03/14 NONE", ann, {{"ANN", "03/14", "NONE"}}, false},
        {"empty fields", "\"\",\"\",\"\"\r\n", {{"", "", ""}}, false},
        {"quoted comma",
         record_line("SMITH, JOHN", "01/02", "X"),
         {{"SMITH, JOHN", "01/02", "X"}},
         false},
        {"blanks before opening quotes skipped",
         "   \"A\",  \"B\", \"C\"\r\n",
         {{"A", "B", "C"}},
         false},
        {"a tab is not skipped: the field is unquoted",
         "\t\"A\",\"B\",\"C\"\r\n",
         {{"\t\"A\"", "B", "C"}},
         false},
        {"blanks inside quotes kept",
         "\" A \",\"  03/14\",\"B  \"\r\n",
         {{" A ", "  03/14", "B  "}},
         false},
        {"unquoted fields keep trailing blanks and a leading tab",
         "\tANN  ,03/14 , NONE \t\r\n",
         {{"\tANN  ", "03/14 ", "NONE \t"}},
         false},
        {"blanks and tabs after a closing quote",
         "\"A\" \t,\"B\"  ,\"C\" \t\r\n",
         {{"A", "B", "C"}},
         false},
        {"a quote right after a closing quote begins the next field",
         "\"A\"\"B\",\"C\"\r\n",
         {{"A", "B", "C"}},
         false},
        {"line ends, quotes and commas inside quotes",
         "\"a,b\r\nc\",\"\n\",\"\r\"\r\n",
         {{"a,b\r\nc", "\n", "\r"}},
         false},
        {"every other byte kept",
         "\"\xff\x00\xb3\",\"\x01\",\"\x80\x7f\"\r\n"s,
         {{"\xff\x00\xb3"s, "\x01", "\x80\x7f"}},
         false},
        {"LF-only lines",
         "\"A\",\"B\",\"C\"\n\"D\",\"E\",\"F\"\n",
         {{"A", "B", "C"}, {"D", "E", "F"}},
         false},
        {"CR-only lines",
         "\"A\",\"B\",\"C\"\r\"D\",\"E\",\"F\"\r",
         {{"A", "B", "C"}, {"D", "E", "F"}},
         false},
        {"CRLF lines",
         record_line("A", "B", "C") + record_line("D", "E", "F"),
         {{"A", "B", "C"}, {"D", "E", "F"}},
         false},
        {"LF CR is one line end",
         "\"A\",\"B\",\"C\"\n\r\"D\",\"E\",\"F\"\n\r",
         {{"A", "B", "C"}, {"D", "E", "F"}},
         false},
        {"CR and any number of LF are one line end",
         "\"A\",\"B\",\"C\"\r\n\n\n\"D\",\"E\",\"F\"\r\n",
         {{"A", "B", "C"}, {"D", "E", "F"}},
         false},
        {"an empty LF line after the last record is part of its line end",
         "\"A\",\"B\",\"C\"\n\n",
         {{"A", "B", "C"}},
         false},
        {"byte 26 in the middle ends the data",
         ann + "\x1a" + record_line("BOB", "01/01", "X"),
         {{"ANN", "03/14", "NONE"}},
         false},
        {"byte 26 right after a 128-byte line",
         record_line(std::string(113, 'N'), "03/14", "") + "\x1a" + ann,
         {{std::string(113, 'N'), "03/14", ""}},
         false},
        {"byte 26 inside quotes leaves the field incomplete",
         "\"AN\x1aN\",\"03/14\",\"NONE\"\r\n",
         {},
         true},
        {"no line end after the last closing quote",
         ann + "\"B\",\"C\",\"D\"",
         {{"ANN", "03/14", "NONE"}, {"B", "C", "D"}},
         false},
        {"no line end after a last unquoted field", "\"A\",\"B\",C", {}, true},
        {"no closing quote", "\"A\",\"B\",\"C", {}, true},
        {"blanks after the last line", ann + "   ", {{"ANN", "03/14", "NONE"}}, true},
        {"only blanks", "  ", {}, true},
        {"empty CRLF line after the last record", ann + "\r\n", {{"ANN", "03/14", "NONE"}}, true},
        {"a record of fewer than three fields",
         ann + "\"A\",\"B\"\r\n",
         {{"ANN", "03/14", "NONE"}},
         true},
        {"empty line between records puts the rest one field out of step",
         record_line("A", "B", "C") + "\r\n" + record_line("D", "E", "F") +
             record_line("G", "H", "I"),
         {{"A", "B", "C"}, {"", "D", "E"}, {"F", "G", "H"}},
         true},
        {"a 254-byte field is read whole",
         record_line(std::string(254, 'A'), "03/14", "NONE"),
         {{std::string(254, 'A'), "03/14", "NONE"}},
         false},
        {"a quoted 255-byte field leaves its closing quote to start the next field",
         record_line(a255, "03/14", "NONE"),
         {{a255, ",", "03/14\""}},
         true},
        {"an unquoted 255-byte field leaves its comma to start the next field",
         a255 + ",B,C\r\n",
         {{a255, "", "B"}},
         true},
        // Nothing after the cut field has been looked at, and the end mark
        // starts a new block.
        {"byte 26 right after a 255-byte last field ending a 384-byte block",
         "\"" + std::string(122, 'N') + "\",\"D\"," + std::string(255, 'C') + "\x1a" + ann,
         {{std::string(122, 'N'), "D", std::string(255, 'C')}},
         false},
    };
    return cases;
}

// The parameter is the block size handed to the reader; it must never change a result.
class RecordReaderTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RecordReaderTest, ReadsFieldsErrorsAndEndOfData) {
    for (const ReaderCase& c : reader_cases()) {
        SCOPED_TRACE(c.what);
        const ReadOutcome expected{c.records, c.incomplete};
        const ReadOutcome got = read_all(c.bytes, GetParam());
        // A mismatch does not stop the loop, so one run reports every failing case, each under its
        // own description.
        EXPECT_EQ(got, expected);
    }
}

TEST_P(RecordReaderTest, FieldByFieldAroundTheEndOfData) {
    // After the last line end the end is seen at once; a read there fails
    // without consuming it.
    const std::string bytes = ann + "\x1a" + "\"X\"";
    MemorySource source(bytes);
    // The length takes in byte 26 and the quoted X behind it, so here it is the mark, not the
    // length, that has to end the data.
    RecordReader reader(source, bytes.size(), GetParam());
    EXPECT_FALSE(reader.at_end_of_data());
    for (const char* want : {"ANN", "03/14", "NONE"}) {
        auto field = reader.read_field();
        // An assertion that leaves the test, because the next line dereferences the field.
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->str(), want);
    }
    // Repeating the pair shows that neither call moves the reader: had a failed read stepped over
    // byte 26, a later round would find the X.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reader.at_end_of_data());
        EXPECT_FALSE(reader.read_field().has_value());
    }
}

TEST_P(RecordReaderTest, NeverReadsPastTheLengthAtOpen) {
    // The source holds a second line that is not part of the file as opened.
    const std::string bytes = ann + record_line("BOB", "01/01", "X");
    MemorySource source(bytes);
    // Only the first line's length is given although the source holds two, so even a 65536-byte
    // block, large enough for both, must stop after the first.
    RecordReader reader(source, ann.size(), GetParam());
    const ReadOutcome got = read_all(reader);
    // Reaching the given length right after a line end is a normal end of data, so no error is
    // expected.
    EXPECT_EQ(got, (ReadOutcome{{{"ANN", "03/14", "NONE"}}, false}));
}

// Size 7 puts boundaries inside fields and line ends at shifting offsets, 128 matches the cases
// sized to end on a block, and 65536 takes any of these inputs in one block.
INSTANTIATE_TEST_SUITE_P(BlockSizes, RecordReaderTest, ::testing::Values(1, 7, 128, 65536),
                         [](const auto& test_case) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique; size 128 gives block128.
                             return "block" + std::to_string(test_case.param);
                         });

}  // namespace
}  // namespace tamborix::test
