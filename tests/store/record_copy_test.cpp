// Copying kept records into the deletion's new file: a line read exactly as
// writing its record gives is copied as it is, every other one written
// afresh. The oracle is writing every record afresh; the two new files must
// be the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/file_table.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

using namespace std::string_literals;

TEST(IsRecordLine, OnlyTheBytesWritingTheRecordGives) {
    const OccasionRecord ann = record("ANN", "03/14", "NONE");
    const struct {
        const char* what;
        std::string bytes;
        OccasionRecord record;
        bool is_line;
    } cases[] = {
        {"the written line", line_of("ANN", "03/14", "NONE"), ann, true},
        {"empty fields", "\"\",\"\",\"\"\r\n", record("", "", ""), true},
        {"a line feed alone", "\"ANN\",\"03/14\",\"NONE\"\n", ann, false},
        {"a second line feed", line_of("ANN", "03/14", "NONE") + "\n", ann, false},
        {"no line end", "\"ANN\",\"03/14\",\"NONE\"", ann, false},
        {"unquoted fields", "ANN,03/14,NONE\r\n", ann, false},
        {"a blank before a quote", "\"ANN\", \"03/14\",\"NONE\"\r\n", ann, false},
        {"other field bytes", line_of("ANN", "03/15", "NONE"), ann, false},
        {"a 254-byte field", line_of(std::string(254, 'A'), "1", "2"),
         record(std::string(254, 'A'), "1", "2"), true},
        // Written, such fields are changed: their lines are never copied.
        {"a 255-byte field", line_of(std::string(255, 'A'), "1", "2"),
         record(std::string(255, 'A'), "1", "2"), false},
        {"a quote in a field", line_of("A\"B", "1", "2"), record("A\"B", "1", "2"), false},
        {"byte 26 in a field", line_of("A\x1a", "1", "2"), record("A\x1a", "1", "2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_record_line(c.bytes, c.record), c.is_line);
    }
}

class CopyRecord : public InTemporaryDirectory {
  protected:
    // The deletion's copy of every record that reads whole; the new file's
    // bytes.
    std::string copied(const std::string& bytes, std::size_t block_size, bool as_read) {
        write_bytes(directory() / "TAMBORIX", bytes);
        FileTable files(block_size);
        files.open_replacement(3, temporary_file, occasion_file);
        files.open_file(2, occasion_file, FileMode::Input);
        OccasionRecord record;
        while (!files.at_end_of_file(2)) {
            if (error_of([&] { files.read_record_into(2, record); })) break;
            if (as_read)
                files.copy_record(2, 3, record);
            else
                files.write_record(3, record);
        }
        files.close_file(2);
        files.close_file(3);
        std::string result = file_bytes(directory() / "TEMP$$$");
        files.close_all_files();
        return result;
    }
};

TEST_F(CopyRecord, GivesTheBytesWritingEveryRecordGives) {
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += line_of(std::string(static_cast<std::size_t>(i * 7 % 45), 'N'), "03/14",
                         std::string(static_cast<std::size_t>(i % 5), 'o'));
    const std::vector<std::pair<const char*, std::string>> files = {
        {"written lines", lines},
        {"LF-only lines", "\"A\",\"B\",\"C\"\n\"D\",\"E\",\"F\"\n" + lines},
        {"CR-only lines", "\"A\",\"B\",\"C\"\r" + lines},
        {"CR LF LF", line_of("A", "B", "C") + "\n" + lines},
        {"unquoted fields", "A,B,C\r\n" + lines + "D,E,F\r\n"},
        {"blanks around the fields", " \"A\" , \"B\",\"C\" \r\n" + lines},
        {"a quote inside a field", lines + "\"A\"B\",\"C\",\"D\"\r\n" + lines},
        {"byte 26 after the lines", lines + "\x1a" + line_of("X", "Y", "Z")},
        {"byte 26 inside a field", lines + "\"A\x1a\",\"B\",\"C\"\r\n"},
        {"255-byte fields", line_of(std::string(255, 'N'), "1", "2") + lines +
                                line_of("A", "B", std::string(255, 'O'))},
        {"a 254-byte field", line_of(std::string(254, 'N'), "1", "2") + lines},
        {"no line end at the end", lines + "\"A\",\"B\",\"C\""},
        {"an incomplete last record", lines + "\"A\",\"B\""},
    };
    for (const auto& [what, bytes] : files) {
        for (const std::size_t block : {1, 7, 128, 65536}) {
            SCOPED_TRACE(std::string(what) + ", block " + std::to_string(block));
            EXPECT_EQ(copied(bytes, block, true), copied(bytes, block, false));
        }
    }
}

}  // namespace
}  // namespace tamborix::test
