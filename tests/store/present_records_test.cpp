// The records a file holds, handed on as they are read: a line in the
// written form unbuilt, every other record read into fields. Together they
// are what reading every record gives, in the file's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "store/file_system.h"
#include "store/present_records.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

struct Handed {
    ReadOutcome records;      // in the file's order, whichever way they came
    std::size_t written = 0;  // how many came as lines
};

Handed handed(std::string_view bytes, std::size_t block_size) {
    MemorySource source(bytes);
    RecordReader reader(source, bytes.size(), block_size);
    ReadRecords present(reader);
    Handed h;
    const auto add = [&](const OccasionRecord& r) {
        h.records.records.push_back({r.name.str(), r.date.str(), r.occasion.str()});
    };
    try {
        present.each(
            [&](const WrittenRecord& written) {
                OccasionRecord r;
                fields_of_written_record(written, r);
                EXPECT_EQ(encode_record_line(r), written.line)
                    << "a line is its record's as written";
                add(r);
                ++h.written;
            },
            add);
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.number(), error::input_past_end);
        h.records.incomplete = true;
    }
    int again = 0;
    present.each([&](const WrittenRecord&) { ++again; }, [&](const OccasionRecord&) { ++again; });
    EXPECT_EQ(again, 0) << "the records are handed on once";
    return h;
}

TEST(PresentRecords, TheLinesAndTheRecordsReadAreEveryRecordInOrder) {
    const std::string quoted = record_line("ANN", "03/14", "BIRTHDAY");
    const std::string long_name = record_line(std::string(254, 'N'), "01/01", "X");
    const struct {
        const char* what;
        std::string bytes;
        std::size_t written;  // lines in the written form, in large blocks
    } cases[] = {
        {"lines in the written form", quoted + record_line("", "", "") + quoted, 3},
        {"hand-made lines between them",
         quoted + "PETER,01/02,NONE\r\n" + quoted + " \"SUE\" , \"02/02\" ,X\n" + quoted, 3},
        {"blanks inside the quotes are the field's", record_line(" ANN ", "03/14", " X "), 1},
        {"a field the longest a line holds", long_name + quoted, 2},
        {"a field longer", "\"" + std::string(255, 'L') + "\",\"03/14\"\r\n" + quoted, 1},
        {"a line end of more line feeds", quoted + "\n\n" + quoted + quoted, 2},
        {"a quote inside a field", "\"EVE \"E\"\",\"12/31\",\"PARTY\"\r\n" + quoted,
         0},  // its fields fall out of step, and the reader takes every line after
        {"an end mark ends the data", quoted + "\x1a" + quoted, 1},
        {"no line end after the last", quoted + "\"BOB\",\"05/01\",\"NONE\"", 1},
        {"the last line cut short", quoted + quoted + "\"BOB\",\"05/01\"", 2},
        {"nothing", "", 0},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {std::size_t{3}, std::size_t{128}, std::size_t{64 * 1024}}) {
            const Handed h = handed(c.bytes, block);
            EXPECT_EQ(h.records, read_all(c.bytes, block)) << c.what << ", blocks of " << block;
            if (block == 64 * 1024) {
                EXPECT_EQ(h.written, c.written) << c.what;
            }
        }
    }
}

TEST(PresentRecords, AListGivesItsRecordsAsRead) {
    const std::vector<OccasionRecord> list = {record("ANN", "03/14", "X"), record("B", "", "")};
    ListedRecords listed(list);
    EXPECT_EQ(listed.all(), list);
    EXPECT_TRUE(listed.all().empty()) << "once";
}

}  // namespace
}  // namespace tamborix::test
