// The real program among files it did not make: a hard link, a FIFO or a
// directory where it writes its new file, a FIFO where the occasion file
// should be, bytes hidden behind an end mark, the occasion file behind a
// symbolic link, another process holding the file's lock. No record is
// lost, nothing hangs, and no file of the program's is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

namespace fs = std::filesystem;

// Each record line is compared byte for byte, so the file a test expects is a plain concatenation:
// kept_line + gone_line before the deletion, kept_line alone after it.
const std::string kept_line = record_line("Kept person", "01/01", "NONE");
const std::string gone_line = record_line("Gone person", "01/02", "NONE");

// From the start to the deletion's offer of "Gone person", answered yes;
// true once the start screen is back.
bool delete_gone_person(Copy& copy) {
    // The order is that of the screens, and the first step that fails skips the rest. "Gon" is
    // enough to pick the record, as the other one begins with "Kept".
    if (!copy.wait_for_main_menu() || !copy.open_entry_screen() || !copy.open_delete_dialogue() ||
        !copy.offer_for("Gon"))
        return false;
    copy.send("y");
    return copy.wait_for_main_menu();
}

// The start screen must be showing. Waiting for the exit means that what the caller then reads
// from the disk is final. A wrong status is recorded without stopping the caller's own checks.
void end_at_main_menu(Copy& copy) {
    copy.send("\x1b");
    EXPECT_EQ(copy.session().wait_for_exit(), 0);
}

// The lambdas in the table capture nothing, so they convert to this plain function pointer and get
// the directory as an argument.
struct PlantedCase {
    const char* name;
    void (*plant)(const e2e::TemporaryDirectory&);
};
// GoogleTest finds this by argument-dependent lookup and shows the name in its messages in place
// of the raw bytes of the struct.
void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.name;
}

class PlantedTemporaryName : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedTemporaryName, TheDeletionMakesItsOwnFileAndLeavesNone) {
    e2e::TemporaryDirectory directory;
    write_file(directory.file(occasion_file), kept_line + gone_line);
    // Holds a different record from the one the deletion keeps, so a new file written through a
    // link to OTHER would show as kept_line here.
    write_file(directory.file("OTHER"), gone_line);
    // After both files are written, since a hard link needs an existing target, and before the
    // program starts, so that it meets the planted name at its first change.
    GetParam().plant(directory);

    Copy copy(directory.path());
    ASSERT_TRUE(delete_gone_person(copy));
    end_at_main_menu(copy);
    EXPECT_EQ(read_file(directory.file(occasion_file)), kept_line);
    EXPECT_EQ(read_file(directory.file("OTHER")), gone_line);
    // The planted name must be gone too, even though the test made it. Names are compared in byte
    // order.
    EXPECT_EQ(directory_entries(directory.path()),
              (std::vector<std::string>{"OTHER", occasion_file}));
}

const PlantedCase planted_cases[] = {
    {"HardLinkToTheOccasionFile",
     [](const e2e::TemporaryDirectory& d) {
         // Both names now share one inode, so opening the temporary name with truncation would
         // empty the very records still to be copied.
         fs::create_hard_link(d.file(occasion_file), d.file(temporary_file));
     }},
    {"HardLinkToAnotherFile",
     [](const e2e::TemporaryDirectory& d) {
         fs::create_hard_link(d.file("OTHER"), d.file(temporary_file));
     }},
    {"SymbolicLink",
     [](const e2e::TemporaryDirectory& d) {
         fs::create_symlink(d.file("OTHER"), d.file(temporary_file));
     }},
    {"Fifo",
     [](const e2e::TemporaryDirectory& d) {
         // Opening a FIFO to write blocks until a reader comes, and none does here. A failed
         // assertion leaves only this lambda, not the test that called it.
         ASSERT_EQ(::mkfifo(d.file(temporary_file).c_str(), 0600), 0);
     }},
};

// The names become part of the test names, which may hold only letters, digits and underscores,
// hence the run-together words in the table.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedTemporaryName, ::testing::ValuesIn(planted_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(FilesOnDisk, AFifoAsTheOccasionFileIsRefusedAtOnce) {
    e2e::TemporaryDirectory directory;
    // Nobody opens the other end, so a plain blocking open to read would wait for ever. The file's
    // type has to be found out without such a wait.
    ASSERT_EQ(::mkfifo(directory.file(occasion_file).c_str(), 0600), 0);
    Copy copy(directory.path());
    EXPECT_TRUE(copy.wait_for_error_report(75));
    EXPECT_EQ(copy.session().wait_for_exit(), 1);
    // Once the terminal is handed back, one line says what failed.
    EXPECT_NE(copy.session().output().find(
                  "tamborix: cannot read TAMBORIX: not a regular file (error 75 at "),
              std::string::npos);
}

TEST(FilesOnDisk, BytesAfterAnEndMarkAreNeverCut) {
    e2e::TemporaryDirectory directory;
    // The program sees kept_line only. The mark and gone_line behind it are the bytes that must
    // survive.
    const std::string contents = kept_line + "\x1a" + gone_line;
    write_file(directory.file(occasion_file), contents);
    {
        // Into the entry screen and out again.
        Copy copy(directory.path());
        // Entering this screen opens the file to add to it, so even a visit that adds nothing
        // could cut the end mark and what follows.
        ASSERT_TRUE(copy.wait_for_main_menu() && copy.open_entry_screen());
        copy.send("\x1b");
        ASSERT_TRUE(copy.wait_for_main_menu());
        end_at_main_menu(copy);
        EXPECT_EQ(read_file(directory.file(occasion_file)), contents);
    }
    {
        // An add goes before the mark, where the listing shows it.
        Copy copy(directory.path());
        ASSERT_TRUE(copy.wait_for_main_menu() && copy.open_entry_screen());
        ASSERT_TRUE(copy.fill_in_record("New person", date_in_other_month(), "NONE"));
        ASSERT_TRUE(copy.confirm_record());
        copy.send("\x1b");
        ASSERT_TRUE(copy.wait_for_main_menu());
        end_at_main_menu(copy);
        // With K, N and G for the kept, new and gone lines, K 1A G has become K N 1A G: the new
        // line is inserted, and the tail moves back by its length.
        EXPECT_EQ(read_file(directory.file(occasion_file)),
                  kept_line + record_line("New person", date_in_other_month(), "NONE") + "\x1a" +
                      gone_line);
        EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{occasion_file});
    }
    {
        // A deletion carries the hidden bytes along.
        write_file(directory.file(occasion_file), gone_line + kept_line + "\x1a" + gone_line);
        Copy copy(directory.path());
        ASSERT_TRUE(delete_gone_person(copy));
        end_at_main_menu(copy);
        // The same record stood before and behind the mark. Only the one in front is deleted, so G
        // K 1A G becomes K 1A G, which is exactly the contents the test began with.
        EXPECT_EQ(read_file(directory.file(occasion_file)), contents);
        EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{occasion_file});
    }
}

// A name the program never owns, beside the occasion file: no add, deletion
// or import opens, removes or replaces it.
TEST(FilesOnDisk, AFileNamedTamborixDollarsIsUntouchedByEveryChange) {
    e2e::TemporaryDirectory directory;
    const std::string beside = directory.file("TAMBORIX.$$$");
    write_file(directory.file(occasion_file), kept_line);
    write_file(beside, "not the program's");
    write_file(directory.file("cards.vcf"),
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(beside.c_str(), &before), 0);
    // Equal bytes alone would not prove the file was left alone: a replacement shows in the inode,
    // and a rewrite with the same bytes shows in the modification time.
    const auto untouched = [&](const char* change) {
        SCOPED_TRACE(change);
        struct stat now {};
        ASSERT_EQ(::stat(beside.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino);
        EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(read_file(beside), "not the program's");
        EXPECT_EQ(directory_entries(directory.path()),
                  (std::vector<std::string>{occasion_file, "TAMBORIX.$$$", "cards.vcf"}));
    };
    {
        Copy copy(directory.path());
        ASSERT_TRUE(copy.wait_for_main_menu() && copy.open_entry_screen());
        // This add supplies the record that the next step deletes. The file goes from K to K G,
        // back to K, and then to K with the imported line.
        ASSERT_TRUE(copy.fill_in_record("Gone person", "01/02", "NONE"));
        ASSERT_TRUE(copy.confirm_record());
        copy.send("\x1b");
        ASSERT_TRUE(copy.wait_for_main_menu());
        end_at_main_menu(copy);
    }
    EXPECT_EQ(read_file(directory.file(occasion_file)), kept_line + gone_line);
    untouched("an add");
    {
        Copy copy(directory.path());
        ASSERT_TRUE(delete_gone_person(copy));
        end_at_main_menu(copy);
    }
    EXPECT_EQ(read_file(directory.file(occasion_file)), kept_line);
    untouched("a deletion");
    // The import runs through a shell without a terminal: its input is empty and its output is
    // dropped, so only the exit status and the files are judged.
    const std::string command = "cd '" + directory.path() + "' && '" + program_path() +
                                "' --import cards.vcf </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The birthday 1980-03-14 is stored as 03/14 without its year, and the occasion is BIRTHDAY.
    EXPECT_EQ(read_file(directory.file(occasion_file)),
              kept_line + record_line("Ann Lee", "03/14", "BIRTHDAY"));
    untouched("an import");
}

TEST(FilesOnDisk, ADeletionThroughASymbolicLinkReplacesItsTargetAndKeepsTheMode) {
    e2e::TemporaryDirectory directory;
    const std::string target = directory.file("synced/DATA");
    ASSERT_EQ(::mkdir(directory.file("synced").c_str(), 0700), 0);
    write_file(target, kept_line + gone_line);
    // Set explicitly because the mode of a newly written file depends on the umask. A replacement
    // made with common defaults would be readable by others, and the check below would see it.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string work = directory.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    // A relative target is resolved from the directory of the link, here work, and not from the
    // current directory of the process.
    fs::create_symlink("../synced/DATA", work + "/" + occasion_file);

    Copy copy(work);
    ASSERT_TRUE(delete_gone_person(copy));
    end_at_main_menu(copy);
    EXPECT_TRUE(fs::is_symlink(work + "/" + occasion_file));
    EXPECT_EQ(read_file(target), kept_line);
    struct stat st {};
    // stat follows links, but target is the real file. The mask 07777 drops the file type and
    // keeps the permission, set-id and sticky bits.
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(directory_entries(directory.file("synced")), std::vector<std::string>{"DATA"});
}

TEST(FilesOnDisk, ALinkToNothingAsTheOccasionFileMakesNothingBehindIt) {
    e2e::TemporaryDirectory directory;
    ASSERT_EQ(::mkdir(directory.file("synced").c_str(), 0700), 0);
    // The directory synced exists and only DATA is missing, so creating the file through the link
    // would succeed if it were tried.
    fs::create_symlink("synced/DATA", directory.file(occasion_file));
    Copy copy(directory.path());
    // The start lists nothing; opening the file to add refuses the link.
    ASSERT_TRUE(copy.wait_for_main_menu());
    copy.send("u");
    EXPECT_TRUE(copy.wait_for_error_report(75));
    EXPECT_EQ(copy.session().wait_for_exit(), 1);
    EXPECT_NE(copy.session().output().find(
                  "tamborix: cannot add to TAMBORIX: a symbolic link to nothing (error 75 at "),
              std::string::npos)
        << copy.session().output();
    EXPECT_TRUE(fs::is_symlink(directory.file(occasion_file)));
    EXPECT_EQ(directory_entries(directory.file("synced")), std::vector<std::string>{});
}

// Whether the process has the file open: it opens the file, then waits for
// its lock.
bool has_open(pid_t pid, const std::string& path) {
    // With an error code, a directory that cannot be opened gives an empty range, and a descriptor
    // closed in the meantime gives an empty path. Both count as not open.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (fs::read_symlink(entry.path(), error) == path) return true;
    return false;
}

// The way to end a waiting program, and the exit status it must then give.
struct LockWaitEnd {
    const char* name;
    void (*end)(Copy&);
    int status;
};
void PrintTo(const LockWaitEnd& e, std::ostream* out) {
    *out << e.name << ", status " << e.status;
}

class LockHeldByAnotherProcess : public ::testing::TestWithParam<LockWaitEnd> {};

TEST_P(LockHeldByAnotherProcess, TheWaitCanBeEnded) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    write_file(file, kept_line);
    // The lock belongs to this open file. Close-on-exec keeps the started program from inheriting
    // the descriptor, which would make has_open true before the program had opened anything
    // itself.
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    Copy copy(directory.path());
    // The title comes first; only the program itself, not the process
    // before it starts the program, has shown it.
    const bool waiting = copy.wait_for_row_with("TAMBORIX") &&
                         copy.session().wait_until([&](const TerminalSession& s) {
                             // The links under /proc show resolved paths, so the path must be
                             // canonical to compare equal.
                             return has_open(s.pid(), fs::canonical(file));
                         });
    ASSERT_TRUE(waiting) << "the program never opened the occasion file";
    GetParam().end(copy);
    // The lock is still held during this wait, so an exit within 5 s can come only from being told
    // to end, not from getting the lock.
    const auto status = copy.session().wait_for_exit(5s);
    ::close(held);
    ASSERT_TRUE(status.has_value()) << "still waiting for the lock 5 s after it was told to end";
    EXPECT_EQ(*status, GetParam().status);
    EXPECT_EQ(read_file(file), kept_line);
}

// The break key is an ordinary end with status 0. A signal gives 128 plus its number, for example
// 128 + 15 = 143 for SIGTERM.
const LockWaitEnd lock_wait_ends[] = {
    {"BreakKey", [](Copy& c) { c.send("\x1c"); }, 0},
    {"Termination", [](Copy& c) { c.session().signal(SIGTERM); }, 128 + SIGTERM},
    {"HangUp", [](Copy& c) { c.session().signal(SIGHUP); }, 128 + SIGHUP},
    {"Interrupt", [](Copy& c) { c.session().signal(SIGINT); }, 128 + SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Ends, LockHeldByAnotherProcess, ::testing::ValuesIn(lock_wait_ends),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace tamborix::reliability
