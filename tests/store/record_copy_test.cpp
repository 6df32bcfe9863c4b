// Copying kept records into the deletion's new file: a line read exactly as
// writing its record gives is copied as it is, every other one written
// afresh, and runs of lines whose names cannot be offered go across without
// their fields being read. The oracle is reading and writing every record
// afresh; the two new files must be the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "logging_file_system.h"
#include "store/file_table.h"
#include "store/name_scan.h"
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
        {"the written line", record_line("ANN", "03/14", "NONE"), ann, true},
        {"empty fields", "\"\",\"\",\"\"\r\n", record("", "", ""), true},
        {"a line feed alone", "\"ANN\",\"03/14\",\"NONE\"\n", ann, false},
        {"a second line feed", record_line("ANN", "03/14", "NONE") + "\n", ann, false},
        {"no line end", "\"ANN\",\"03/14\",\"NONE\"", ann, false},
        {"unquoted fields", "ANN,03/14,NONE\r\n", ann, false},
        {"a blank before a quote", "\"ANN\", \"03/14\",\"NONE\"\r\n", ann, false},
        {"other field bytes", record_line("ANN", "03/15", "NONE"), ann, false},
        {"a 254-byte field", record_line(std::string(254, 'A'), "1", "2"),
         record(std::string(254, 'A'), "1", "2"), true},
        // Written, such fields are changed: their lines are never copied.
        {"a 255-byte field", record_line(std::string(255, 'A'), "1", "2"),
         record(std::string(255, 'A'), "1", "2"), false},
        {"a quote in a field", record_line("A\"B", "1", "2"), record("A\"B", "1", "2"), false},
        {"byte 26 in a field", record_line("A\x1a", "1", "2"), record("A\x1a", "1", "2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_record_line(c.bytes, c.record), c.is_line);
    }
}

TEST(PassRecordsNotNamed, StopsAtTheFirstNameThatMayBeOffered) {
    const std::string bob = record_line("BOB", "01/02", "X");  // 19 bytes
    const struct {
        const char* what;
        std::string data;
        std::string prefix;
        std::size_t width;
        std::size_t passed;  // the offset the pass stops at
    } cases[] = {
        {"nothing", "", "ANN", 3, 0},
        {"other names", bob + bob, "ANN", 3, 38},
        {"a name beginning with the prefix", bob + record_line("ANNE", "1", "2") + bob, "ANN", 3,
         19},
        {"the prefix as the whole name", bob + ann, "ANN", 3, 19},
        {"only the first bytes compared", record_line("BOX", "1", "2") + bob, "BOB", 3, 15},
        {"a narrower width", record_line("BOX", "1", "2") + bob, "BO", 2, 0},
        {"a name shorter than the width, the prefix longer", record_line("AN", "1", "2") + bob,
         "ANN", 3, 33},
        {"a name shorter than the width, equal to the prefix", record_line("AN", "1", "2"), "AN", 3,
         0},
        {"a longer name against a short prefix", record_line("ANN", "1", "2") + bob, "AN", 3, 34},
        {"an empty name", record_line("", "1", "2") + bob, "", 3, 0},
        {"an empty name, a prefix", record_line("", "1", "2") + bob, "A", 3, 31},
        {"bytes compared as they are",
         record_line("ann", "1", "2") + record_line("\377AN", "1", "2"), "\377AN", 3, 15},
        {"a name in another form", "ANN,\"1\",\"2\"\r\n" + bob, "BOB", 3, 0},
        {"a line feed after the line end", bob + "\n" + bob, "ANN", 3, 0},
        {"a 255-byte name", record_line(std::string(255, 'N'), "1", "2"), "ANN", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pass_records_not_named(c.data, true, 0, c.prefix, c.width), c.passed);
    }
    // Bytes not seen yet after the last line end; starting inside the data.
    EXPECT_EQ(pass_records_not_named(bob + bob, false, 0, "ANN", 3), 19u);
    EXPECT_EQ(pass_records_not_named(ann + bob + ann, true, 22, "ANN", 3), 41u);
}

// How the deletion's new file is written.
enum class Copy {
    Afresh,     // every record read and written afresh: the oracle
    AsRead,     // every record read, its line copied when it is the record's
    PassNames,  // runs of names that cannot be offered passed first
};

class CopyRecord : public InTemporaryDirectory {
  protected:
    // The deletion's copy of every record that reads whole, leaving out
    // those whose name's first three bytes are `removed`; the new file's
    // bytes.
    std::string copied(const std::string& bytes, std::size_t block_size, Copy how,
                       const std::string& removed = "\x01") {
        write_bytes(directory() / "TAMBORIX", bytes);
        FileTable files(block_size);
        files.open_replacement(3, temporary_file, occasion_file);
        files.open_file(2, occasion_file, FileMode::Input);
        OccasionRecord record;
        for (;;) {
            if (how == Copy::PassNames) files.copy_records_not_named(2, 3, BasicString(removed), 3);
            if (files.at_end_of_file(2)) break;
            if (error_of([&] { files.read_record_into(2, record); })) break;
            if (record.name.bytes().substr(0, 3) == removed) continue;
            if (how == Copy::Afresh)
                files.write_record(3, record);
            else
                files.copy_record(2, 3, record);
        }
        files.close_file(2);
        files.close_file(3);
        std::string result = file_bytes(directory() / "TEMP$$$");
        files.close_all_files();
        return result;
    }
};

// Names of every length up to 44 bytes, some beginning with "NNN".
std::string numbered_lines(std::size_t count) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines += record_line(std::string(i * 7 % 45, 'N'), "03/14", std::string(i % 5, 'o'));
    return lines;
}

TEST_F(CopyRecord, GivesTheBytesWritingEveryRecordGives) {
    const std::string lines = numbered_lines(40);
    const std::vector<std::pair<const char*, std::string>> files = {
        {"written lines", lines},
        {"LF-only lines", "\"A\",\"B\",\"C\"\n\"D\",\"E\",\"F\"\n" + lines},
        {"CR-only lines", "\"A\",\"B\",\"C\"\r" + lines},
        {"CR LF LF", record_line("A", "B", "C") + "\n" + lines},
        {"unquoted fields", "A,B,C\r\n" + lines + "D,E,F\r\n"},
        {"blanks around the fields", " \"A\" , \"B\",\"C\" \r\n" + lines},
        {"a quote inside a field", lines + "\"A\"B\",\"C\",\"D\"\r\n" + lines},
        {"byte 26 after the lines", lines + "\x1a" + record_line("X", "Y", "Z")},
        {"byte 26 inside a field", lines + "\"A\x1a\",\"B\",\"C\"\r\n"},
        {"255-byte fields", record_line(std::string(255, 'N'), "1", "2") + lines +
                                record_line("A", "B", std::string(255, 'O'))},
        {"a 254-byte field", record_line(std::string(254, 'N'), "1", "2") + lines},
        {"no line end at the end", lines + "\"A\",\"B\",\"C\""},
        {"an incomplete last record", lines + "\"A\",\"B\""},
    };
    for (const auto& [what, bytes] : files) {
        for (const std::size_t block : std::to_array<std::size_t>({1, 7, 128, 65536})) {
            SCOPED_TRACE(std::string(what) + ", block " + std::to_string(block));
            const std::string afresh = copied(bytes, block, Copy::Afresh);
            EXPECT_EQ(copied(bytes, block, Copy::AsRead), afresh);
            EXPECT_EQ(copied(bytes, block, Copy::PassNames), afresh);
        }
    }
}

// The names the deletion leaves out are never passed over and copied.
TEST_F(CopyRecord, PassingNamesLeavesOutWhatReadingEveryNameLeavesOut) {
    const std::string lines = numbered_lines(300);  // more than a 4 KiB block
    const std::string mixed =
        lines.substr(0, 500) + "A,B,C\r\n" + lines + record_line("NNNN\"X", "1", "2") + lines;
    for (const std::string removed : {"NNN", "NN", "N", "", "A", "NNNN"}) {
        for (const std::size_t block : std::to_array<std::size_t>({1, 7, 128, 4096, 65536})) {
            SCOPED_TRACE("names '" + removed + "', block " + std::to_string(block));
            for (const std::string* bytes : {&lines, &mixed})
                EXPECT_EQ(copied(*bytes, block, Copy::PassNames, removed),
                          copied(*bytes, block, Copy::Afresh, removed));
        }
    }
}

// Runs longer than what the new file holds back are written at once, after
// the lines held back before them.
TEST_F(CopyRecord, PassingNamesKeepsTheOrderAcrossLargeRuns) {
    const std::string lines = numbered_lines(6000);  // 250 KB
    const std::string bytes = "A,B,C\r\n" + lines + "D,E,F\r\n" + lines;
    for (const std::size_t block : std::to_array<std::size_t>({4096, 65536})) {
        SCOPED_TRACE("block " + std::to_string(block));
        EXPECT_EQ(copied(bytes, block, Copy::PassNames), copied(bytes, block, Copy::Afresh));
    }
}

// Copying needs a new file to copy into: a file open to add gets nothing.
TEST_F(CopyRecord, PassingNamesCopiesOnlyIntoANewFile) {
    write_bytes(directory() / "TAMBORIX", ann + ann);
    write_bytes(directory() / "OTHER", "");
    FileTable files(FileTable::large_block_size);
    files.open_file(1, "OTHER", FileMode::Append);
    files.open_file(2, occasion_file, FileMode::Input);
    files.copy_records_not_named(2, 1, "BOB", 3);
    OccasionRecord record;
    files.read_record_into(2, record);
    EXPECT_EQ(record.name.bytes(), "ANN");
    files.close_all_files();
    EXPECT_EQ(file_bytes(directory() / "OTHER"), "");
}

// A new file of megabytes is started on its way to the disk as it is
// written, only over bytes written, all before its flush, rename and
// directory flush, and it holds exactly the kept records.
TEST_F(CopyRecord, WritebackOfTheNewFileStartsOnWrittenBytesBeforeItsFlush) {
    const std::string lines = numbered_lines(40000);  // about 1.5 MB
    write_bytes(directory() / "TAMBORIX", lines + record_line("QQQ", "03/14", "") + lines);
    const std::string kept = lines + lines;
    LoggingFileSystem logging;
    {
        FileTable files(logging, FileTable::standard_block_size);
        files.open_replacement(3, temporary_file, occasion_file);
        files.open_file(2, occasion_file, FileMode::Input);
        OccasionRecord record;
        for (;;) {
            files.copy_records_not_named(2, 3, "QQQ", 3);
            if (files.at_end_of_file(2)) break;
            files.read_record_into(2, record);
            if (record.name.bytes() != "QQQ") files.copy_record(2, 3, record);
        }
        files.close_file(2);
        files.close_file(3);
        files.replace_file(temporary_file, occasion_file, {});
    }
    EXPECT_EQ(file_bytes(directory() / "TAMBORIX"), kept);

    ASSERT_FALSE(logging.writebacks.empty());
    std::uint64_t started = 0;
    for (const LoggingFileSystem::Writeback& w : logging.writebacks) {
        EXPECT_EQ(w.path, "TEMP$$$");
        EXPECT_EQ(w.offset, started);
        EXPECT_LE(w.offset + w.length, w.written);
        started = w.offset + w.length;
    }
    EXPECT_GT(started + 1024 * 1024, kept.size());
    std::vector<std::string> after_writes;
    for (const std::string& call : logging.log)
        if (!call.starts_with("write ") && !call.starts_with("writeback "))
            after_writes.push_back(call);
    EXPECT_EQ(after_writes,
              (std::vector<std::string>{"flush TEMP$$$", "flush directory .",
                                        "rename TEMP$$$ TAMBORIX", "flush directory ."}));
    EXPECT_EQ(
        std::find(logging.log.begin(), logging.log.end(), "flush TEMP$$$") - logging.log.begin(),
        static_cast<std::ptrdiff_t>(logging.log.size()) - 4);
}

}  // namespace
}  // namespace tamborix::test
