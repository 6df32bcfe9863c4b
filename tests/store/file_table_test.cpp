// The numbered files in a directory of their own: what reaches the disk, the
// append point, the end of data, and the error of every misuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "store/file_table.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

namespace fs = std::filesystem;

// Checks FileTable against real files on disk, by number and by name. A typical test seeds a file
// with write_bytes, drives the table through its numbers, then compares the raw contents from
// file_bytes, so that a fault in reading cannot hide one in writing. Deletion is played out as its
// callers do it: copy the kept records to a second file, close it, then call replace_file. Misuse
// is checked by error number, by the source place the error carries and by its detail text. The
// suite is instantiated for two block sizes, so no expectation here may depend on where a block
// ends.
const std::string bob = record_line("BOB", "01/01", "BIRTHDAY");

// Lists a whole file through number 1, which must be free on entry and is free again on return.
// The end test alone does not decide the outcome: it can say there is more while no full record
// can be read. That case shows up as input_past_end, keeps the records read so far and sets
// incomplete, so a cut-off file is told apart from one that ends properly.
ReadOutcome read_file(FileTable& files, const BasicString& name = occasion_file) {
    ReadOutcome outcome;
    files.open_file(1, name, FileMode::Input);
    while (!files.at_end_of_file(1)) {
        if (error_of([&] {
                const OccasionRecord r = files.read_record(1);
                outcome.records.push_back({r.name.str(), r.date.str(), r.occasion.str()});
            }) == error::input_past_end) {
            outcome.incomplete = true;
            break;
        }
    }
    files.close_file(1);
    return outcome;
}

// The directory base is constructed before the table and destroyed after it, so the table's life
// lies inside that of the base. The parameter is the block size.
class FileTableTest : public InTemporaryDirectory,
                      public ::testing::WithParamInterface<std::size_t> {
  protected:
    // GoogleTest builds a new fixture for each test, so numbers left open by one test cannot
    // disturb the next.
    FileTable files{GetParam()};
};

TEST_P(FileTableTest, WritesWholeLinesAndReadsThemBack) {
    files.open_file(1, occasion_file, FileMode::Append);
    files.write_record(1, record("ANN", "03/14", "NONE"));
    // The line is in the file when the call returns.
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    // The double quote in the third field comes back as a single quote, in the bytes as well as in
    // the later read. The comma in the name and the empty date must survive unchanged.
    files.write_record(1, record("SMITH, JOHN", "", "A\"B"));
    files.close_file(1);
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + record_line("SMITH, JOHN", "", "A'B"));

    // A copy need only be whole once it is closed: its lines may be held back.
    files.open_file(2, temporary_file, FileMode::Output);
    files.write_record(2, record("BOB", "01/01", "BIRTHDAY"));
    files.close_file(2);
    EXPECT_EQ(file_bytes("TEMP$$$"), bob);

    const ReadOutcome got = read_file(files);
    EXPECT_EQ(got, (ReadOutcome{{{"ANN", "03/14", "NONE"}, {"SMITH, JOHN", "", "A'B"}}, false}));
}

TEST_P(FileTableTest, EmptyFileIsAtEndAtOnce) {
    write_bytes("TAMBORIX", "");
    files.open_file(1, occasion_file, FileMode::Input);
    EXPECT_TRUE(files.at_end_of_file(1));
    // A failed read must not move the file off its end: the end test gives the same answer before
    // and after it.
    EXPECT_EQ(error_of([&] { files.read_record(1); }), error::input_past_end);
    EXPECT_TRUE(files.at_end_of_file(1));
}

TEST_P(FileTableTest, ReadsTheSameWithEitherBlockSize) {
    // Long enough for many blocks, with the end mark far from the start.
    std::string bytes;
    // The third field grows from 0 to 39 characters and starts again, so the lines differ in
    // length and block boundaries fall at many different places within a record.
    for (std::size_t i = 0; i < 300; ++i)
        bytes += record_line("NAME " + std::to_string(i), "03/14", std::string(i % 40, 'x'));
    // The record after the mark is bait: a reader that ran past the mark would list 301 records,
    // not 300.
    bytes += "\x1a" + ann;
    write_bytes("TAMBORIX", bytes);
    // The reference always uses the standard block size, while the table uses the one under test;
    // both must give the same records and the same incomplete flag.
    EXPECT_EQ(read_file(files), read_all(bytes, FileTable::standard_block_size));
    EXPECT_EQ(read_file(files).records.size(), 300u);
}

TEST_P(FileTableTest, ReadingStopsAtTheLengthAtOpen) {
    write_bytes("TAMBORIX", ann);
    files.open_file(1, occasion_file, FileMode::Input);
    // Another copy appends a record, then the start of a line, meanwhile.
    FileTable other;
    // Numbers belong to a table, so number 1 here does not clash with number 1 of the other table,
    // which is still open on the same file.
    other.open_file(1, occasion_file, FileMode::Append);
    other.write_record(1, record("BOB", "01/01", "BIRTHDAY"));
    other.close_file(1);
    {
        // Plain stdio puts in half a line, which write_record would not do. Closing the stream
        // pushes the bytes to the file before the read below.
        std::FILE* f = std::fopen("TAMBORIX", "ab");
        ASSERT_NE(f, nullptr);
        std::fputs("\"HALF", f);
        std::fclose(f);
    }
    const OccasionRecord first = files.read_record(1);
    EXPECT_EQ(first, record("ANN", "03/14", "NONE"));
    // The file now holds BOB and a broken line after ANN, yet the end comes right after ANN,
    // because the length was settled at the open.
    EXPECT_TRUE(files.at_end_of_file(1));
}

TEST_P(FileTableTest, EveryOperationUsesTheUpperCaseName) {
    write_bytes("TAMBORIX", ann);
    const ReadOutcome got = read_file(files, "tamBorix");
    EXPECT_EQ(got.records.size(), 1u);
    files.open_file(1, "tamborix", FileMode::Append);
    files.write_record(1, record("BOB", "01/01", "BIRTHDAY"));
    files.close_file(1);
    // Three spellings of each name have to meet in one file. The append made TAMBORIX hold ANN and
    // BOB; the copy holds BOB, and the list passed to replace_file names ANN as the record left
    // out, so BOB alone remains.
    files.open_replacement(3, "temp$$$", "Tamborix");
    files.write_record(3, record("BOB", "01/01", "BIRTHDAY"));
    files.close_file(3);
    EXPECT_TRUE(fs::exists("TEMP$$$"));
    files.replace_file("Temp$$$", "tamborix", {record("ANN", "03/14", "NONE")});
    EXPECT_EQ(file_bytes("TAMBORIX"), bob);
    EXPECT_FALSE(fs::exists("TEMP$$$"));
}

// Where an append puts its records: at the first byte 26 when only end marks
// follow it, else at the end. Closing removes those marks.
struct AppendCase {
    // Goes into the failure trace, since the cases share one set of assertions.
    const char* what;
    std::string before;
    std::string kept;  // what stays before the new records
};

TEST_P(FileTableTest, AppendPoint) {
    // The 300 marks reach further back than 256 bytes: a search of just the last 256 would leave
    // 44 marks in front of the new record and so hide it from listings.
    const AppendCase cases[] = {
        {"no end mark", ann, ann},
        {"empty file", "", ""},
        {"only an end mark", "\x1a", ""},
        {"end marks after the records", ann + "\x1a\x1a\x1a", ann},
        {"end marks from 300 bytes before the end", ann + std::string(300, '\x1a'), ann},
    };
    const std::string first = record_line("NEW", "12/31", "ONE");
    const std::string second = record_line("NEWER", "12/31", "TWO");
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("TAMBORIX", c.before);
        files.open_file(1, occasion_file, FileMode::Append);
        // The bytes are compared while the number is still open, so the old end marks must be gone
        // when the first write returns, not merely after the close.
        files.write_record(1, record("NEW", "12/31", "ONE"));
        // Already whole and readable by another table.
        EXPECT_EQ(file_bytes("TAMBORIX"), c.kept + first);
        // The second record must follow the first directly; the append point is not looked up
        // afresh from the old contents.
        files.write_record(1, record("NEWER", "12/31", "TWO"));
        files.close_file(1);
        EXPECT_EQ(file_bytes("TAMBORIX"), c.kept + first + second);

        // Opening and closing without writing.
        write_bytes("TAMBORIX", c.before);
        files.open_file(1, occasion_file, FileMode::Append);
        files.close_file(1);
        EXPECT_EQ(file_bytes("TAMBORIX"), c.kept);
    }
}

// Bytes after the first end mark that are not all end marks are hidden from
// every listing; no change may lose them, and an add must go where it is
// listed.
TEST_P(FileTableTest, BytesHiddenBehindAnEndMarkAreKept) {
    // In these cases something other than an end mark follows the first mark, so nothing may be
    // trimmed. Even the two marks closing the last case stay, because BOB lies between them and
    // the first one.
    const struct {
        const char* what;
        std::string before;
    } cases[] = {
        {"records after a mark in the last 256 bytes", ann + "\x1a" + bob},
        {"other bytes after the mark", ann + "\x1a" + std::string(100, 'J')},
        {"a second mark further on", ann + "\x1a" + std::string(100, 'J') + "\x1a" + "K"},
        {"a mark early in a long file", ann + "\x1a" + std::string(1000, 'J') + bob},
        {"a mark first of all", "\x1a" + ann},
        {"end marks at the end after hidden bytes", ann + "\x1a" + bob + "\x1a\x1a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("TAMBORIX", c.before);
        // The listing before any change is the yardstick for both the add and the deletion below.
        const ReadOutcome listed = read_file(files);
        files.open_file(1, occasion_file, FileMode::Append);
        files.close_file(1);
        EXPECT_EQ(file_bytes("TAMBORIX"), c.before) << "opening to add and leaving";

        // An add goes where the listing shows it, before the mark.
        const std::size_t mark = c.before.find('\x1a');
        // With ANN, mark, BOB the result is ANN, NEW, mark, BOB: the tail moves up by the length
        // of the new line. When the mark is the first byte, the new record becomes the start of
        // the file.
        const std::string added =
            c.before.substr(0, mark) + record_line("NEW", "12/31", "ONE") + c.before.substr(mark);
        files.open_file(1, occasion_file, FileMode::Append);
        files.write_record(1, record("NEW", "12/31", "ONE"));
        // Checked before and after the close, so the moved tail has to be in place when the write
        // returns, and closing must not trim or repeat it.
        EXPECT_EQ(file_bytes("TAMBORIX"), added) << "adding";
        files.close_file(1);
        EXPECT_EQ(file_bytes("TAMBORIX"), added) << "adding, then leaving";
        // The record sits just before the mark, so in a listing it comes last, after the records
        // that were visible before.
        ReadOutcome listed_after = listed;
        listed_after.records.push_back({"NEW", "12/31", "ONE"});
        EXPECT_EQ(read_file(files), listed_after);
        write_bytes("TAMBORIX", c.before);

        // A deletion that keeps everything carries the hidden bytes along.
        files.open_replacement(3, temporary_file, occasion_file);
        // The loop below stops at the first mark, so number 3 receives just the listed records.
        // The mark and what follows must reach the result by way of open_replacement or
        // replace_file.
        files.open_file(2, occasion_file, FileMode::Input);
        while (!files.at_end_of_file(2)) files.write_record(3, files.read_record(2));
        files.close_file(2);
        files.close_file(3);
        files.replace_file(temporary_file, occasion_file);
        EXPECT_EQ(read_file(files), listed);
        EXPECT_EQ(file_bytes("TAMBORIX"), c.before) << "deleting nothing";
    }
    // One that removes a record keeps the bytes after the mark too.
    write_bytes("TAMBORIX", ann + bob + "\x1a" + bob);
    files.open_replacement(3, temporary_file, occasion_file);
    files.open_file(2, occasion_file, FileMode::Input);
    // Reads ANN and drops it; the next read supplies BOB, which is copied. The list given to
    // replace_file names the dropped record, so copy and list have to agree.
    files.read_record(2);
    files.write_record(3, files.read_record(2));
    files.close_file(2);
    files.close_file(3);
    files.replace_file(temporary_file, occasion_file, {record("ANN", "03/14", "NONE")});
    EXPECT_EQ(file_bytes("TAMBORIX"), bob + "\x1a" + bob);

    // So do bytes hidden behind a mark only after the copy read the file.
    write_bytes("TAMBORIX", ann + bob);
    // The predicate picks ANN for removal, and the last argument changes the target while the
    // deletion is under way. A result built from the earlier read alone would be BOB without the
    // mark and the second BOB.
    delete_records(
        files, [](const OccasionRecord& r) { return r.name == BasicString("ANN"); },
        [] { write_bytes("TAMBORIX", ann + bob + "\x1a" + bob); });
    EXPECT_EQ(file_bytes("TAMBORIX"), bob + "\x1a" + bob);
}

TEST_P(FileTableTest, AppendCreatesAMissingFileEmpty) {
    files.open_file(1, occasion_file, FileMode::Append);
    // An assertion that stops the test, because file_size throws when the file does not exist.
    ASSERT_TRUE(fs::exists("TAMBORIX"));
    EXPECT_EQ(fs::file_size("TAMBORIX"), 0u);
    files.close_file(1);
    EXPECT_EQ(fs::file_size("TAMBORIX"), 0u);
}

TEST_P(FileTableTest, OutputEmptiesAnExistingFile) {
    write_bytes("TEMP$$$", ann + bob);
    files.open_file(3, temporary_file, FileMode::Output);
    // Measured before the close: the old contents go at the open, even if nothing is written.
    EXPECT_EQ(fs::file_size("TEMP$$$"), 0u);
    files.close_file(3);
    EXPECT_EQ(file_bytes("TEMP$$$"), "");
}

TEST_P(FileTableTest, NumbersAreFreedByClosing) {
    write_bytes("TAMBORIX", ann);
    files.close_file(1);  // free: nothing happens
    files.close_file(2);
    files.open_file(1, occasion_file, FileMode::Input);
    // One file may be open under two numbers at once, here for Input and for Append.
    files.open_file(2, occasion_file, FileMode::Append);
    files.open_file(3, temporary_file, FileMode::Output);
    files.close_all_files();
    // Would fail with file_already_open if close_all_files had left number 1 in use. The second
    // close below falls on a number already free and does nothing.
    files.open_file(1, occasion_file, FileMode::Append);
    files.close_file(1);
    files.close_file(1);
    files.open_file(1, occasion_file, FileMode::Input);
    EXPECT_FALSE(files.at_end_of_file(1));
}

struct ErrorCase {
    const char* what;
    // Takes the table as an argument so that each case can run on one of its own. Steps before the
    // last must succeed, or error_of reports their number instead of the expected one.
    std::function<void(FileTable&)> operation;
    int number;
};

TEST_P(FileTableTest, Errors) {
    const ErrorCase cases[] = {
        {"empty name to open", [](FileTable& f) { f.open_file(1, "", FileMode::Append); },
         error::bad_file_name},
        {"missing file for Input", [](FileTable& f) { f.open_file(1, "MISSING", FileMode::Input); },
         error::file_not_found},
        {"number already open",
         [](FileTable& f) {
             f.open_file(1, occasion_file, FileMode::Input);
             // A different file from the first open, so the error can come just from the number
             // being in use.
             f.open_file(1, temporary_file, FileMode::Output);
         },
         error::file_already_open},
        {"number open for Append opened again",
         [](FileTable& f) {
             f.open_file(2, occasion_file, FileMode::Append);
             f.open_file(2, occasion_file, FileMode::Append);
         },
         error::file_already_open},
        {"reading a file open for Output",
         [](FileTable& f) {
             f.open_file(3, temporary_file, FileMode::Output);
             f.read_record(3);
         },
         error::bad_file_mode},
        {"reading a file open for Append",
         [](FileTable& f) {
             f.open_file(1, occasion_file, FileMode::Append);
             f.read_record(1);
         },
         error::bad_file_mode},
        {"end test of a file open for Append",
         [](FileTable& f) {
             f.open_file(1, occasion_file, FileMode::Append);
             f.at_end_of_file(1);
         },
         error::bad_file_mode},
        {"end test of a file open for Output",
         [](FileTable& f) {
             f.open_file(3, temporary_file, FileMode::Output);
             f.at_end_of_file(3);
         },
         error::bad_file_mode},
        {"writing a file open for Input",
         [](FileTable& f) {
             f.open_file(2, occasion_file, FileMode::Input);
             f.write_record(2, record("A", "B", "C"));
         },
         error::bad_file_mode},
        {"end test of a free number", [](FileTable& f) { f.at_end_of_file(1); },
         error::bad_file_number},
        {"reading a free number", [](FileTable& f) { f.read_record(2); }, error::bad_file_number},
        {"writing a free number", [](FileTable& f) { f.write_record(3, record("A", "B", "C")); },
         error::bad_file_number},
        {"a closed number",
         [](FileTable& f) {
             f.open_file(1, occasion_file, FileMode::Input);
             // The number was open for Input a moment ago; once closed it counts as free, so the
             // error is bad_file_number, not bad_file_mode.
             f.close_all_files();
             f.read_record(1);
         },
         error::bad_file_number},
        // Only a file the table created itself, written and closed, replaces
        // anything: never one that was there before.
        {"replacing with a file the table did not write",
         [](FileTable& f) { f.replace_file(temporary_file, occasion_file); },
         error::file_not_found},
        {"replacing with a file still open",
         [](FileTable& f) {
             // The copy is the table's own but not yet closed, and that alone must be enough to
             // refuse it.
             f.open_replacement(3, "NEW", occasion_file);
             f.replace_file("NEW", occasion_file);
         },
         error::file_not_found},
        {"replacing a directory",
         [](FileTable& f) {
             f.open_file(3, "NEW", FileMode::Output);
             // Written and closed as required, so what is refused here is the directory as a
             // target.
             f.close_file(3);
             f.replace_file("NEW", "FOLDER");
         },
         error::access_denied},
        {"Output with an empty name", [](FileTable& f) { f.open_file(3, "", FileMode::Output); },
         error::bad_file_name},
        {"a directory for Input", [](FileTable& f) { f.open_file(1, "FOLDER", FileMode::Input); },
         error::access_denied},
        {"a directory for Append", [](FileTable& f) { f.open_file(1, "FOLDER", FileMode::Append); },
         error::access_denied},
        {"a directory for Output", [](FileTable& f) { f.open_file(1, "FOLDER", FileMode::Output); },
         error::access_denied},
        {"Output in a missing folder",
         [](FileTable& f) { f.open_file(1, "NOWHERE/TEMP$$$", FileMode::Output); },
         error::path_not_found},
        {"Append in a missing folder",
         [](FileTable& f) { f.open_file(1, "NOWHERE/TAMBORIX", FileMode::Append); },
         error::path_not_found},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("TAMBORIX", ann);
        // TEMP$$$ is on disk before the table exists. The first replace case relies on this: the
        // file is there, but the table did not write it, hence file_not_found.
        write_bytes("TEMP$$$", bob);
        fs::create_directory("FOLDER");
        // A new table for each case, because open numbers and the memory of files written would
        // otherwise carry over into the next.
        FileTable table(GetParam());
        EXPECT_EQ(error_of([&] { c.operation(table); }), c.number);
        // No failed operation may touch the records. TEMP$$$ is not compared, as several cases
        // open it for Output and so empty it.
        EXPECT_EQ(file_bytes("TAMBORIX"), ann);
        EXPECT_TRUE(fs::is_directory("FOLDER"));
        table.close_all_files();
        fs::remove_all("FOLDER");
    }
}

TEST_P(FileTableTest, ReplaceRenamesTheWrittenCopyOverTheTarget) {
    write_bytes("TAMBORIX", ann + bob);
    // The copy holds what the deletion chose: here a record the target lacks,
    // so a needless rebuild would show.
    files.open_file(1, occasion_file, FileMode::Append);
    files.open_file(3, temporary_file, FileMode::Output);
    files.open_file(2, occasion_file, FileMode::Input);
    // Skips ANN, the record the deletion removes. Number 1 is open for Append on the same file
    // meanwhile and must not get in the way.
    files.read_record(2);
    files.write_record(3, record("BOB", "01/01", "BIRTHDAY"));
    files.write_record(3, record("CAROL", "02/02", "X"));
    files.close_file(1);
    files.close_file(2);
    files.close_file(3);
    // A rebuild from the target would give BOB alone. CAROL exists just in the copy, so finding
    // her shows that the copy itself took the target's place.
    files.replace_file(temporary_file, occasion_file, {record("ANN", "03/14", "NONE")});
    EXPECT_EQ(file_bytes("TAMBORIX"), bob + record_line("CAROL", "02/02", "X"));
    EXPECT_FALSE(fs::exists("TEMP$$$"));

    // Used once: a file under its name afterwards is none of the table's.
    write_bytes("TEMP$$$", ann);
    // The successful replace used up the table's claim on the name, so the new TEMP$$$ is treated
    // as a stranger's file and the target stays as it was.
    EXPECT_EQ(error_of([&] { files.replace_file(temporary_file, occasion_file); }),
              error::file_not_found);
    EXPECT_EQ(file_bytes("TAMBORIX"), bob + record_line("CAROL", "02/02", "X"));

    // Over a missing target.
    fs::remove("TAMBORIX");
    // With the target gone there is nothing to carry along; opening the copy and replacing must
    // both work and simply create the target.
    files.open_replacement(3, temporary_file, occasion_file);
    files.write_record(3, record("ANN", "03/14", "NONE"));
    files.close_file(3);
    files.replace_file(temporary_file, occasion_file);
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    EXPECT_FALSE(fs::exists("TEMP$$$"));
}

TEST_P(FileTableTest, ErrorsCarryTheCallersPlace) {
    // The two spaces follow the single record, so after the first read there are bytes left but no
    // record, and the second read has to fail.
    write_bytes("TAMBORIX", ann + "  ");
    using Where = std::source_location;
    // Each place is taken on a line of its own, away from the calls that use it. An error that
    // reported the line of the call, or another operation's place, would not match.
    const Where open_here = Where::current();
    files.open_file(1, occasion_file, FileMode::Input);
    files.read_record(1);
    const Where read_here = Where::current();
    const Where write_here = Where::current();
    const Where replace_here = Where::current();
    const struct {
        std::function<void()> operation;
        Where where;
    } cases[] = {
        {[&] { files.open_file(4, "MISSING", FileMode::Input, open_here); }, open_here},
        {[&] { files.read_record(1, read_here); }, read_here},
        {[&] { files.write_record(1, record("A", "B", "C"), write_here); }, write_here},
        {[&] { files.replace_file(temporary_file, "MISSING", {}, replace_here); }, replace_here},
    };
    for (const auto& c : cases) {
        try {
            c.operation();
            // Without this, an operation that threw nothing would pass unnoticed, since the
            // comparison sits in the handler.
            ADD_FAILURE() << "no error at line " << c.where.line();
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.location(), program_location(c.where)) << "line " << c.where.line();
        }
    }
}

TEST_P(FileTableTest, FailuresSayWhatFailed) {
    write_bytes("TAMBORIX", ann);
    fs::create_directory("FOLDER");
    // Opening a pipe for reading normally blocks until a writer appears, so a table that waited
    // for one would hang here instead of reporting an error.
    ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
    // The cases share one table and run in order: the one that needs TEMP$$$ unwritten stands
    // before the one that writes it. The first passes a lower-case name and expects it in capitals
    // in the message.
    const struct {
        std::function<void()> operation;
        std::string detail;
    } cases[] = {
        {[&] { files.open_file(1, "missing", FileMode::Input); },
         "cannot read MISSING: No such file or directory"},
        {[&] { files.open_file(1, "FOLDER", FileMode::Append); },
         "cannot add to FOLDER: Is a directory"},
        {[&] { files.open_file(1, "PIPE", FileMode::Input); },
         "cannot read PIPE: not a regular file"},
        {[&] { files.open_file(3, "NOWHERE/TEMP$$$", FileMode::Output); },
         "cannot create NOWHERE/TEMP$$$: No such file or directory"},
        {[&] { files.replace_file(temporary_file, occasion_file); },
         "cannot replace a file with TEMP$$$: not written"},
        {[&] {
             files.open_file(3, temporary_file, FileMode::Output);
             files.close_file(3);
             files.replace_file(temporary_file, "FOLDER");
         },
         "cannot replace FOLDER: not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            c.operation();
            ADD_FAILURE() << "no error for " << c.detail;
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.detail(), c.detail);
        }
        // Frees the numbers whatever the case left open, so the next one fails for its own reason
        // and not with file_already_open.
        files.close_all_files();
    }
}

// Parameterized tests run just for the values listed here. The two sizes must differ, because the
// size makes up the test's name, such as block65536, and GoogleTest requires unique names of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BlockSizes, FileTableTest,
                         ::testing::Values(FileTable::standard_block_size, 65536),
                         [](const auto& test_case) {
                             return "block" + std::to_string(test_case.param);
                         });

}  // namespace
}  // namespace tamborix::test
