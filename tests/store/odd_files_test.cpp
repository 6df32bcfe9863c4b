// Files on disk that the program did not make, or made differently: a
// planted name where the deletion writes its new file, a FIFO or device
// where the occasion file should be, symbolic links, private modes, a lock
// another copy keeps. None of them may cost a record, hang, or leave a file
// of the program's behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "runtime/run_time_error.h"
#include "store/file_table.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

namespace fs = std::filesystem;

// Plants awkward files in a temporary directory, runs a FileTable operation on them, and compares
// the bytes and names left behind. The names are relative, so each test works on the directory it
// stands in. Most tests loop over a table of set-ups or operations and clear away what a round
// made, because the next round creates the same names again. The exact set of entries is checked
// as well as the contents, so a stray new file fails a test even when no record was lost.
const std::string bob = record_line("BOB", "01/01", "BIRTHDAY");
const std::string carol = record_line("CAROL", "02/02", "X");

// A set makes the result independent of the order in which the directory is walked. Links are
// listed under their own names, dangling ones included, and are not followed.
std::set<std::string> entries(const fs::path& directory = ".") {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// stat follows links, so this is the mode of the final file. The mask drops the file type and
// keeps the permission bits with set-user-ID, set-group-ID and sticky.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The program's deletion of the records named ANN.
void delete_ann(FileTable& files) {
    delete_records(files, [](const OccasionRecord& r) { return r.name == BasicString("ANN"); });
}

// The file is closed before returning, so number 1 is free again and callers can compare the bytes
// on disk.
void add_carol(FileTable& files) {
    files.open_file(1, occasion_file, FileMode::Append);
    files.write_record(1, record("CAROL", "02/02", "X"));
    files.close_file(1);
}

using OddFilesTest = InTemporaryDirectory;

// Writing through the planted name would do harm in different ways: a hard link to the occasion
// file would empty the very records being copied, a link to OTHER would overwrite it, and opening
// a FIFO for writing can block for want of a reader. The name itself must be taken away instead.
TEST_F(OddFilesTest, WhateverHoldsTheNewFilesNameIsTakenAwayUnchanged) {
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a hard link to the occasion file", [] { fs::create_hard_link("TAMBORIX", "TEMP$$$"); }},
        {"a hard link to another file", [] { fs::create_hard_link("OTHER", "TEMP$$$"); }},
        {"a symbolic link to another file", [] { fs::create_symlink("OTHER", "TEMP$$$"); }},
        {"a dangling symbolic link", [] { fs::create_symlink("NOWHERE", "TEMP$$$"); }},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("TEMP$$$", 0600), 0); }},
        {"a file left by an earlier run", [] { write_bytes("TEMP$$$", "\"HALF"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("TAMBORIX", ann + bob);
        write_bytes("OTHER", carol);
        // Planting comes after both files are written, since a hard link needs an existing target.
        c.plant();
        FileTable files;
        delete_ann(files);
        EXPECT_EQ(file_bytes("TAMBORIX"), bob);
        EXPECT_EQ(file_bytes("OTHER"), carol);
        // The exact set shows that the planted name is gone and also that NOWHERE was not created
        // through the dangling link.
        EXPECT_EQ(entries(), (std::set<std::string>{"OTHER", "TAMBORIX"}));
        fs::remove("OTHER");
    }
}

TEST_F(OddFilesTest, APrivateNameIsTakenAwayUnchangedToo) {
    // Another copy is writing its new file under the shared name, so this
    // one takes its private name, where a link was planted.
    write_bytes("TAMBORIX", ann + bob);
    write_bytes("TEMP$$$", carol);
    // flock locks belong to an open file description, not to a process, so a lock taken through
    // this descriptor also stands in the way of the table in the same process. That lets the test
    // play the other copy.
    const int held = ::open("TEMP$$$", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The private name is the shared one with a dot and the process number added. The deletion
    // runs in this process, so getpid gives the same number here.
    const std::string private_name = "TEMP$$$." + std::to_string(::getpid());
    fs::create_hard_link("TAMBORIX", private_name);
    FileTable files;
    delete_ann(files);
    ::close(held);
    EXPECT_EQ(file_bytes("TAMBORIX"), bob);
    // The locked file belongs to the other copy and must be neither removed nor written to.
    EXPECT_EQ(file_bytes("TEMP$$$"), carol);
    EXPECT_EQ(entries(), (std::set<std::string>{"TAMBORIX", "TEMP$$$"}));
}

// A device is refused as firmly as a FIFO: an append to /dev/null would seem to succeed and the
// record would be gone.
TEST_F(OddFilesTest, OnlyARegularFileIsTheOccasionFile) {
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("TAMBORIX", 0600), 0); }},
        {"a link to a FIFO",
         [] {
             ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
             fs::create_symlink("PIPE", "TAMBORIX");
         }},
        {"a link to a device", [] { fs::create_symlink("/dev/null", "TAMBORIX"); }},
        {"a directory", [] { fs::create_directory("TAMBORIX"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Taken after the set-up, so it includes PIPE when there is one; a refused open must add
        // nothing to it.
        const std::set<std::string> before = entries();
        FileTable files;
        // A blocking open of a FIFO would hang here, until the test's time ran out.
        for (const FileMode mode : {FileMode::Input, FileMode::Append})
            EXPECT_EQ(error_of([&] { files.open_file(1, occasion_file, mode); }),
                      error::access_denied);
        EXPECT_EQ(entries(), before);
        // remove_all deletes a link itself and not its target, also handles the directory, and
        // does not mind a missing name, which PIPE is in most rounds.
        fs::remove_all("TAMBORIX");
        fs::remove_all("PIPE");
    }
}

TEST_F(OddFilesTest, NoNewFileIsLeftAfterAnyEnd) {
    write_bytes("TAMBORIX", ann + bob);
    const struct {
        const char* what;
        // Each end starts with files 2 and 3 open and one of two records copied, so a replacement
        // at this point would lose BOB.
        std::function<void(FileTable&)> end;
    } cases[] = {
        {"closing everything before replacing",
         [](FileTable& f) {
             f.close_file(2);
             f.close_file(3);
             f.close_all_files();
         }},
        {"closing everything while it is written", [](FileTable& f) { f.close_all_files(); }},
        {"the end sequence", [](FileTable& f) { f.close_all_files_quietly(); }},
        {"the table going away", [](FileTable&) {}},
        {"a failing replacement",
         [](FileTable& f) {
             f.close_file(3);
             EXPECT_EQ(error_of([&] { f.replace_file(temporary_file, "FOLDER"); }),
                       error::access_denied);
         }},
    };
    fs::create_directory("FOLDER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block destroys the table before the checks. The case that does nothing
            // relies on this, as its clean-up can come only from the destructor.
            FileTable files;
            files.open_replacement(3, temporary_file, occasion_file);
            files.open_file(2, occasion_file, FileMode::Input);
            files.write_record(3, files.read_record(2));
            c.end(files);
        }
        EXPECT_EQ(entries(), (std::set<std::string>{"FOLDER", "TAMBORIX"}));
        EXPECT_EQ(file_bytes("TAMBORIX"), ann + bob);
    }
}

// Renaming the new file over TAMBORIX would turn the link into a plain file and leave the real
// data with ANN still in it. The link must survive and the file at its end be replaced.
TEST_F(OddFilesTest, ADeletionThroughLinksReplacesTheFinalTargetAndKeepsItsMode) {
    const struct {
        const char* what;
        std::function<void()> make;
        fs::path target;
    } cases[] = {
        {"a link to a file in another directory",
         [] {
             fs::create_directory("synced");
             write_bytes("synced/DATA", ann + bob);
             fs::create_symlink("synced/DATA", "TAMBORIX");
         },
         "synced/DATA"},
        {"a chain of two links",
         [] {
             fs::create_directory("synced");
             write_bytes("synced/DATA", ann + bob);
             // A relative link is resolved from the directory it lies in, so "../synced/DATA"
             // leads back to synced/DATA. The second link is absolute, so the chain covers both
             // kinds.
             fs::create_symlink("../synced/DATA", "synced/LINK");
             fs::create_symlink(fs::absolute("synced/LINK"), "TAMBORIX");
         },
         "synced/DATA"},
        {"a plain file", [] { write_bytes("TAMBORIX", ann + bob); }, "TAMBORIX"},
    };
    for (const auto& c : cases) {
        // Three modes are tried so that a fixed mode for the new file cannot match them all. The
        // trace prints them in decimal: 384, 416 and 388.
        for (const unsigned mode : {0600u, 0640u, 0604u}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            c.make();
            // chmod sets the mode exactly, whereas a mode given at creation would be cut by the
            // umask.
            ASSERT_EQ(::chmod(c.target.c_str(), mode), 0);
            const bool linked = fs::is_symlink("TAMBORIX");
            const std::set<std::string> here = entries();
            FileTable files;
            delete_ann(files);
            EXPECT_EQ(fs::is_symlink("TAMBORIX"), linked);
            EXPECT_EQ(file_bytes(c.target), bob);
            EXPECT_EQ(mode_of(c.target), mode);
            EXPECT_EQ(entries(), here);
            if (fs::exists("synced")) {
                EXPECT_EQ(entries("synced").count("TEMP$$$"), 0u) << "a new file left beside it";
            }
            // Every later add goes to the same file.
            add_carol(files);
            EXPECT_EQ(file_bytes(c.target), bob + carol);
            fs::remove_all("synced");
            // remove takes away the link itself, which dangles by now because its target went with
            // the folder.
            fs::remove("TAMBORIX");
        }
    }
}

// The folder exists and only DATA is missing, so creating the file through the link would be
// possible and has to be refused.
TEST_F(OddFilesTest, NothingIsCreatedThroughALinkToNothing) {
    const struct {
        const char* what;
        std::function<void(FileTable&)> change;
    } cases[] = {
        {"opening to add", [](FileTable& f) { f.open_file(1, occasion_file, FileMode::Append); }},
        {"adding records",
         [](FileTable& f) {
             f.add_records(occasion_file, [](const std::vector<OccasionRecord>&) {
                 return std::vector<OccasionRecord>{record("CAROL", "02/02", "X")};
             });
         }},
        {"opening a replacement",
         [](FileTable& f) { f.open_replacement(3, temporary_file, occasion_file); }},
        {"replacing a file that went after its replacement was made",
         [](FileTable& f) {
             // The target exists at first, so the replacement can be opened and filled; removing
             // it afterwards leaves only the last step to fail.
             write_bytes("synced/DATA", ann);
             f.open_replacement(3, temporary_file, occasion_file);
             f.write_record(3, record("CAROL", "02/02", "X"));
             f.close_file(3);
             fs::remove("synced/DATA");
             f.replace_file(temporary_file, occasion_file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory("synced");
        fs::create_symlink("synced/DATA", "TAMBORIX");
        FileTable files;
        EXPECT_EQ(error_of([&] { c.change(files); }), 75);
        // Closing comes before the checks, so that a new file left open is not mistaken for one
        // left behind.
        files.close_all_files_quietly();
        EXPECT_TRUE(fs::is_symlink("TAMBORIX"));
        EXPECT_EQ(entries("synced"), std::set<std::string>{}) << "made through the link";
        EXPECT_EQ(entries(), (std::set<std::string>{"TAMBORIX", "synced"}));
        fs::remove_all("synced");
        fs::remove("TAMBORIX");
    }
}

// Another copy's lock, held by the test, and a wait that gives up after a
// few tries as the break key or a signal would end it.
class GivingUp final : public LockWait {
  public:
    void wait_for_lock() override {
        // Two waits return normally and the third throws, so an operation has to keep trying and
        // then let the exception through.
        if (++waits == 3) throw std::runtime_error("gave up");
    }
    int waits = 0;
};

TEST_F(OddFilesTest, EveryLockWaitCanBeEnded) {
    write_bytes("TAMBORIX", ann);
    const struct {
        const char* what;
        std::function<void(FileTable&)> operation;
    } cases[] = {
        {"opening to read", [](FileTable& f) { f.open_file(1, occasion_file, FileMode::Input); }},
        {"opening to add", [](FileTable& f) { f.open_file(1, occasion_file, FileMode::Append); }},
        {"replacing",
         [](FileTable& f) {
             f.open_replacement(3, temporary_file, occasion_file);
             f.close_file(3);
             f.replace_file(temporary_file, occasion_file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int held = ::open("TAMBORIX", O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // Declared outside the block so that it outlives the table that was given it, and its
        // count can still be read.
        GivingUp wait;
        {
            FileTable files;
            files.set_lock_wait(wait);
            EXPECT_THROW(c.operation(files), std::runtime_error);
        }
        ::close(held);
        // The lock is still held while the table is destroyed, so a clean-up that waited for it
        // would raise the count above 3.
        EXPECT_EQ(wait.waits, 3);
        EXPECT_EQ(file_bytes("TAMBORIX"), ann);
        EXPECT_EQ(entries(), std::set<std::string>{"TAMBORIX"});
    }
}

}  // namespace
}  // namespace tamborix::test
