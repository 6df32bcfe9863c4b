// The line encoder and the storable form of a field: every line written
// reads back as the storable record, and the lines after it stay in step.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

using namespace std::string_literals;
using Fields = std::vector<std::string>;

TEST(RecordLine, WritesTheExactBytes) {
    const std::string ann = encode_record_line(record("ANN", "03/14", "NONE"));
    // Quotes, commas and the CR LF pair all count: 5 + 1 + 7 + 1 + 6 + 2 = 22 bytes.
    const std::vector<unsigned char> want = {0x22, 0x41, 0x4E, 0x4E, 0x22, 0x2C, 0x22, 0x30,
                                             0x33, 0x2F, 0x31, 0x34, 0x22, 0x2C, 0x22, 0x4E,
                                             0x4F, 0x4E, 0x45, 0x22, 0x0D, 0x0A};
    EXPECT_EQ(std::vector<unsigned char>(ann.begin(), ann.end()), want);
    EXPECT_EQ(encode_record_line(record("", "", "")), "\"\",\"\",\"\"\r\n");
    // Commas, blanks, line ends and bytes of every value go inside the quotes
    // unchanged.
    EXPECT_EQ(encode_record_line(record("SMITH, JOHN", " 1\r\n", "\x00\xff\t"s)),
              "\"SMITH, JOHN\",\" 1\r\n\",\"\x00\xff\t\"\r\n"s);
}

TEST(RecordLine, StorableField) {
    // A double quote becomes an apostrophe and byte 26 is dropped before the result is cut to 254
    // bytes: 253 x's and two quotes keep one apostrophe. The limit is one below the 255 at which
    // the reader stops a field without taking its closing quote.
    const struct {
        std::string field, stored;
    } cases[] = {
        {"", ""},
        {"ANN", "ANN"},
        {"O\"BRIEN\"", "O'BRIEN'"},
        {"\"", "'"},
        {"A\x1a"
         "B\x1a",
         "AB"},
        {"\x1a", ""},
        {std::string(254, 'x'), std::string(254, 'x')},
        {std::string(255, 'x'), std::string(254, 'x')},
        {std::string(300, 'x') + "\"", std::string(254, 'x')},
        // Dropped bytes do not count towards the 254.
        {"\x1a" + std::string(254, 'x'), std::string(254, 'x')},
        {std::string(253, 'x') + "\"\"", std::string(253, 'x') + "'"},
        {"\x00\r\n,\xff"s, "\x00\r\n,\xff"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(storable_field(BasicString(c.field)).str(), c.stored);
    }
}

TEST(RecordLine, EveryRecordReadsBackAsStoredAndTheNextStaysInStep) {
    // Written raw, byte 26 would end the data and an inner double quote would close its field
    // early. The fourth record must come back as AB, an empty field and END.
    const std::vector<OccasionRecord> awkward = {
        record("", "", ""),
        record("SMITH, JOHN", "03/14", "NONE"),
        record("SAY \"HI\"", "\"", "\"\"\""),
        record("A\x1a"
               "B",
               "\x1a", "END\x1a"),
        record(std::string(255, 'N'), "03/14", std::string(255, 'O')),
        record(std::string(254, 'N'), std::string(300, 'D'), ""),
        record("  LEADING", "\t03/14 ", "TRAILING  "),
        record("CR\rLF\nCRLF\r\n", ",", "\x00\xff\x80"s),
    };
    const OccasionRecord plain = record("BOB", "01/01", "BIRTHDAY");
    std::string file;
    std::vector<Fields> want;
    for (const OccasionRecord& r : awkward) {
        // A plain line follows each awkward one because a reader left out of step would return its
        // three fields shifted across records.
        file += encode_record_line(r) + encode_record_line(plain);
        // The expected fields come from storable_field itself, so this checks that encoder and
        // reader agree with it; the table in the test above pins its actual results.
        want.push_back({storable_field(r.name).str(), storable_field(r.date).str(),
                        storable_field(r.occasion).str()});
        want.push_back({"BOB", "01/01", "BIRTHDAY"});
    }
    for (const std::size_t block : std::to_array<std::size_t>({1, 128, 65536})) {
        SCOPED_TRACE(block);
        const ReadOutcome got = read_all(file, block);
        // False requires the sixteen records to end without error 62.
        EXPECT_EQ(got, (ReadOutcome{want, false}));
    }
}

}  // namespace
}  // namespace tamborix::test
