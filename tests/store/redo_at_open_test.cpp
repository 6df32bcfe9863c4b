// What an open finds beside the occasion file under the scratch name: a
// redo record an add left there is applied and removed by every kind of
// open; anything else there stays as it is. An add reads the file only
// when this table does not know where its data ends, and no change ever
// touches a file of another name beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "logging_file_system.h"
#include "store/append_record.h"
#include "store/file_table.h"
#include "store/posix_file_system.h"
#include "store/record_line.h"
#include "store/redo_record.h"
#include "store/replacement_file.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

namespace fs = std::filesystem;

using RedoAtOpenTest = InTemporaryDirectory;

const OccasionRecord bob = record("BOB", "12/28", "BIRTHDAY");
const std::string bob_line = record_line("BOB", "12/28", "BIRTHDAY");

std::set<std::string> directory_entries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
}

struct Open {
    const char* what;
    std::function<void(FileTable&)> run;
};

const Open opens[] = {
    {"reading",
     [](FileTable& t) {
         t.open_file(1, occasion_file, FileMode::Input);
         t.close_file(1);
     }},
    {"the entry screen's open to add",
     [](FileTable& t) {
         t.open_file(1, occasion_file, FileMode::Append);
         t.close_file(1);
     }},
    {"a deletion's new file",
     [](FileTable& t) {
         t.open_replacement(3, temporary_file, occasion_file);
         t.close_all_files();
     }},
    {"an import adding nothing",
     [](FileTable& t) {
         t.add_records(occasion_file, [](const std::vector<OccasionRecord>&) {
             return std::vector<OccasionRecord>{};
         });
     }},
};

TEST_F(RedoAtOpenTest, ARedoRecordLeftByAnAddIsAppliedByEveryOpen) {
    // What a power cut can leave: nothing of the line, its first sector
    // only, zeros before its second, or all of it.
    const std::string torn[] = {ann, ann + bob_line.substr(0, 7),
                                ann + std::string(7, '\0') + bob_line.substr(7), ann + bob_line};
    for (const Open& open : opens) {
        for (const std::string& before : torn) {
            SCOPED_TRACE(std::string(open.what) + ", " + std::to_string(before.size()) + " bytes");
            write_bytes("TAMBORIX", before);
            write_bytes("TEMP$$$", encode_redo_record(redo_record_for("TAMBORIX", ann.size(),
                                                                      ann.size(), ann, bob_line)));
            FileTable files;
            open.run(files);
            EXPECT_EQ(file_bytes("TAMBORIX"), ann + bob_line);
            EXPECT_EQ(directory_entries(), std::set<std::string>{"TAMBORIX"});
        }
    }
}

// An add at the end of the file leaves an append record in a link: every
// open cuts an append it finds cut off back to where it began, keeps one
// it finds whole, and removes the link.
TEST_F(RedoAtOpenTest, AnAppendRecordLeftByAnAddIsJudgedByEveryOpen) {
    const std::string link =
        encode_append_record(append_record_for("TAMBORIX", ann.size(), ann, bob_line));
    const struct {
        std::string left;
        std::string after;
    } states[] = {{ann, ann},
                  {ann + bob_line.substr(0, 7), ann},
                  {ann + std::string(7, '\0') + bob_line.substr(7), ann},
                  {ann + bob_line, ann + bob_line}};
    for (const Open& open : opens) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(open.what) + ", " + std::to_string(state.left.size()) +
                         " bytes");
            write_bytes("TAMBORIX", state.left);
            fs::create_symlink(link, "TEMP$$$");
            FileTable files;
            open.run(files);
            EXPECT_EQ(file_bytes("TAMBORIX"), state.after);
            EXPECT_EQ(directory_entries(), std::set<std::string>{"TAMBORIX"});
        }
    }
}

// A file put under the name since the record was made (a copy from a
// backup, say) is never cut by it, even where its length would fit.
TEST_F(RedoAtOpenTest, AnAppendRecordForAnotherFileLeavesItAlone) {
    const std::string link =
        encode_append_record(append_record_for("TAMBORIX", ann.size(), ann, bob_line));
    const std::string restored = record_line("ZED", "03/14", "NONE") + bob_line.substr(0, 7);
    ASSERT_EQ(restored.size(), ann.size() + 7);
    write_bytes("TAMBORIX", restored);
    fs::create_symlink(link, "TEMP$$$");
    FileTable files;
    opens[0].run(files);
    EXPECT_EQ(file_bytes("TAMBORIX"), restored);
    EXPECT_EQ(directory_entries(), std::set<std::string>{"TAMBORIX"});
}

// Another copy's append record is never taken away unread, as a leftover
// link would be: a deletion's new file goes under a private name instead.
TEST_F(RedoAtOpenTest, ADeletionLeavesAnAppendRecordWhereItIs) {
    const std::string link =
        encode_append_record(append_record_for("TAMBORIX", ann.size(), ann, bob_line));
    write_bytes("TAMBORIX", ann + bob_line.substr(0, 7));
    fs::create_symlink(link, "TEMP$$$");
    const auto copy = ReplacementFile::create(posix_file_system(), "TEMP$$$", 0600,
                                              ReplacementFile::WhenTaken::UsePrivateName);
    EXPECT_EQ(copy->path(), "TEMP$$$." + std::to_string(::getpid()));
    EXPECT_EQ(fs::read_symlink("TEMP$$$"), link);
    // A link in any other form is a leftover.
    copy->roll_back();
    fs::remove("TEMP$$$");
    fs::create_symlink("ELSEWHERE", "TEMP$$$");
    EXPECT_EQ(ReplacementFile::create(posix_file_system(), "TEMP$$$", 0600,
                                      ReplacementFile::WhenTaken::UsePrivateName)
                  ->path(),
              "TEMP$$$");
}

// In a directory others may write to, a record another user put under the
// scratch name never changes the file: neither form is followed.
TEST_F(RedoAtOpenTest, ARecordAnotherUserPutThereIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the record to another user";
    constexpr uid_t someone_else = 12345;
    const std::string cut_off = ann + bob_line.substr(0, 7);
    const struct {
        const char* form;
        std::function<void()> plant;
    } forms[] = {
        {"an append record",
         [] {
             fs::create_symlink(
                 encode_append_record(append_record_for("TAMBORIX", ann.size(), ann, bob_line)),
                 "TEMP$$$");
         }},
        {"a redo record",
         [] {
             write_bytes("TEMP$$$", encode_redo_record(redo_record_for("TAMBORIX", ann.size(),
                                                                       ann.size(), ann, bob_line)));
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        write_bytes("TAMBORIX", cut_off);
        form.plant();
        ASSERT_EQ(::lchown("TEMP$$$", someone_else, someone_else), 0);
        {
            FileTable files;
            opens[0].run(files);
        }
        EXPECT_EQ(file_bytes("TAMBORIX"), cut_off);
        EXPECT_TRUE(fs::is_symlink("TEMP$$$") || fs::is_regular_file("TEMP$$$"));
        fs::remove("TEMP$$$");
    }
}

TEST_F(RedoAtOpenTest, AnythingElseUnderTheScratchNameIsLeftAlone) {
    const std::string record =
        encode_redo_record(redo_record_for("TAMBORIX", ann.size(), ann.size(), ann, bob_line));
    const struct {
        const char* what;
        std::string bytes;
    } others[] = {
        {"a record cut short", record.substr(0, record.size() - 1)},
        {"a record one byte of which changed", record.substr(0, 40) + "X" + record.substr(41)},
        {"a deletion's copy", ann},
        {"a record for a file of another name",
         encode_redo_record(redo_record_for("OTHER", ann.size(), ann.size(), ann, bob_line))},
        {"a record for a file put under the name since",
         encode_redo_record(redo_record_for("TAMBORIX", ann.size(), ann.size(),
                                            record_line("ZED", "03/14", "NONE"), bob_line))},
        {"a record for an offset past the file's end",
         encode_redo_record(
             redo_record_for("TAMBORIX", ann.size() + 1, ann.size() + 1, ann, bob_line))},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        write_bytes("TAMBORIX", ann);
        write_bytes("TEMP$$$", other.bytes);
        FileTable files;
        opens[0].run(files);
        EXPECT_EQ(file_bytes("TAMBORIX"), ann);
        EXPECT_EQ(file_bytes("TEMP$$$"), other.bytes);
    }

    // A valid record another copy holds locked, and one reached through a
    // symbolic link.
    write_bytes("TAMBORIX", ann);
    write_bytes("TEMP$$$", record);
    const int other = ::open("TEMP$$$", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    {
        FileTable files;
        opens[0].run(files);
    }
    ::close(other);
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    fs::rename("TEMP$$$", "ELSEWHERE");
    fs::create_symlink("ELSEWHERE", "TEMP$$$");
    {
        FileTable files;
        opens[0].run(files);
    }
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    EXPECT_TRUE(fs::is_symlink("TEMP$$$"));
    EXPECT_EQ(file_bytes("ELSEWHERE"), record);
}

TEST_F(RedoAtOpenTest, AnAddReadsTheFileOnlyWhereItsEndIsNotKnown) {
    std::string contents;
    for (int i = 0; i < 1000; ++i)
        contents += record_line("NAME " + std::to_string(i), "03/14", "NONE");
    write_bytes("TAMBORIX", contents);
    LoggingFileSystem logging;
    FileTable files(logging, FileTable::large_block_size);
    const auto add = [&](FileTable& table, const OccasionRecord& r) {
        table.open_file(1, occasion_file, FileMode::Append);
        table.write_record(1, r);
        table.close_file(1);
    };
    // The first add looks for the end of data once; every add reads the
    // bytes before its append point that its append record is checked by.
    add(files, bob);
    contents += bob_line;
    EXPECT_EQ(logging.bytes_read["TAMBORIX"], contents.size() - bob_line.size() + append_context);
    // The next one knows it from the first.
    logging.bytes_read.clear();
    add(files, bob);
    contents += bob_line;
    EXPECT_EQ(logging.bytes_read["TAMBORIX"], append_context);
    // Once another copy changed the file, it is looked for again, and the
    // line goes after the other copy's.
    FileTable other;
    add(other, record("OTHER", "01/01", "NONE"));
    contents += record_line("OTHER", "01/01", "NONE");
    logging.bytes_read.clear();
    add(files, bob);
    EXPECT_EQ(logging.bytes_read["TAMBORIX"], contents.size() + append_context);
    contents += bob_line;
    EXPECT_EQ(file_bytes("TAMBORIX"), contents);
    // A table that has read the file to its end knows it too.
    FileTable reading(logging, FileTable::large_block_size);
    reading.open_file(2, occasion_file, FileMode::Input);
    while (!reading.at_end_of_file(2)) reading.read_record(2);
    reading.close_file(2);
    logging.bytes_read.clear();
    add(reading, bob);
    contents += bob_line;
    EXPECT_EQ(logging.bytes_read["TAMBORIX"], append_context);
    EXPECT_EQ(file_bytes("TAMBORIX"), contents);
}

TEST_F(RedoAtOpenTest, AFileNamedWithTheOldCopyNameIsUntouchedByEveryChange) {
    write_bytes("TAMBORIX", ann);
    write_bytes("TAMBORIX.$$$", "NOT THE PROGRAM'S");
    struct stat before {};
    ASSERT_EQ(::stat("TAMBORIX.$$$", &before), 0);
    const auto untouched = [&](const char* after) {
        SCOPED_TRACE(after);
        struct stat now {};
        ASSERT_EQ(::stat("TAMBORIX.$$$", &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino);
        EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(file_bytes("TAMBORIX.$$$"), "NOT THE PROGRAM'S");
        EXPECT_EQ(directory_entries(), (std::set<std::string>{"TAMBORIX", "TAMBORIX.$$$"}));
    };
    FileTable files;
    files.open_file(1, occasion_file, FileMode::Append);
    files.write_record(1, bob);
    files.close_file(1);
    untouched("an add");
    delete_records(files, [](const OccasionRecord& r) { return r == bob; });
    untouched("a deletion");
    files.add_records(occasion_file,
                      [](const std::vector<OccasionRecord>&) { return std::vector{bob}; });
    untouched("an import");
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + bob_line);
}

}  // namespace
}  // namespace tamborix::test
