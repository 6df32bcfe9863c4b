// The line a damaged file is named by, for data that ends inside a record:
// the first line that is not one record of three fields, or the line the
// data ends in. The expected words are written out by hand per file.
#include <gtest/gtest.h>

#include <string>

#include "store/unfinished_data.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

using namespace std::string_literals;

// What the program meets: the records read until the data ends inside one.
std::string reason_for(const std::string& bytes, std::size_t block_size) {
    MemorySource source(bytes);
    RecordReader reader(source, bytes.size(), block_size);
    OccasionRecord record;
    while (!reader.at_end_of_data()) {
        if (!read_record_into(reader, record)) return unfinished_data_reason(reader);
    }
    return "complete";
}

TEST(UnfinishedData, NamesTheLineAndWhatIsWrongWithIt) {
    const std::string many = [] {
        std::string lines;
        for (int i = 0; i < 3000; ++i) lines += ann;  // past a 64 KiB piece
        return lines;
    }();
    const struct {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"one empty line at the end", ann + "\r\n", "line 2 is empty"},
        {"blanks after the last line", ann + "   ", "line 2 is empty"},
        {"two fields on the last line",
         ann + record_line("BOB", "02/05", "X").substr(0, 13) + "\r\n", "line 2 has two fields"},
        {"a last line cut inside a field", ann + ann.substr(0, 18), "line 2 is not finished"},
        {"a last line cut inside a quote", ann + "\"BOB\",\"02/05\",\"", "line 2 is not finished"},
        {"a last line cut after a comma", ann + "\"BOB\",\"02/05\",", "line 2 is not finished"},
        {"a last line without its line end", ann + "\"BOB\",\"02/05\"", "line 2 is not finished"},
        {"an unquoted last field without a line end", "ANN,03/14,NONE", "line 1 is not finished"},
        {"an empty line between records, found before the end", ann + "\r\n" + ann + ann + ann,
         "line 2 is empty"},
        {"two fields early, the fields shifted after it", "\"A\",\"01/05\"\r\n" + ann + ann,
         "line 1 has two fields"},
        {"four fields on a line", "A,B,C,D\r\n" + ann + "E\r\n", "line 1 has 4 fields"},
        {"one field on a line", ann + "\"BOB\"\r\n", "line 2 has one field"},
        // A line end of LF twice is one separator: that empty line is no
        // fault of its own.
        {"LF line ends with an empty line read over", "A,B,C\n\nD,E\n", "line 3 has two fields"},
        {"lone CRs end lines", "A,B,C\rD,E\r", "line 2 has two fields"},
        {"lines far into the file", many + "\r\n", "line 3001 is empty"},
        {"the data ends at byte 26", ann + "\"BOB\",\"02/05\"\r\n\x1a" + ann,
         "line 2 has two fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, std::size_t{65536}})
            EXPECT_EQ(reason_for(c.bytes, block_size), c.reason) << "block size " << block_size;
    }
}

}  // namespace
}  // namespace tamborix::test
