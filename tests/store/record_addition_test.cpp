// Adding many records as one change: their lines appended in place at the
// occasion file's append point under its lock, with one redo record beside
// it while they are written. A failure leaves the old file and no scratch
// file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "logging_file_system.h"
#include "store/file_table.h"
#include "store/posix_file_system.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

namespace fs = std::filesystem;

using AdditionTest = InTemporaryDirectory;

const OccasionRecord bob = record("BOB", "12/28", "BIRTHDAY");
// The double quotes in this name are there to be changed on the way to the file: the line expected
// later holds EVE 'E', while add_records hands the record back with its quotes as given.
const OccasionRecord eve = record("EVE \"E\"", "12/31", "PARTY");

// A choice that ignores the records already present. The list is captured by value, so the
// returned function stays good after the argument is gone.
FileTable::RecordChoice always(std::vector<OccasionRecord> records) {
    return [records](const std::vector<OccasionRecord>&) { return records; };
}

using test_support::directory_entries;

// The inode tells an append in place from a new file renamed over the name, which the bytes alone
// cannot show. A failed stat gives 0, so a missing file compares equal to another missing one.
ino_t inode_of(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

TEST_F(AdditionTest, TheOldBytesThenTheNewLinesInTheSameFile) {
    // A hand-made unquoted line and stale end marks: the bytes go over as
    // they are, up to the marks, which go.
    const std::string old = ann + "PETER,01/02,NONE\r\n" + "\x1a\x1a";
    write_bytes("TAMBORIX", old);
    ::chmod("TAMBORIX", 0640);
    const ino_t before = inode_of("TAMBORIX");
    std::vector<OccasionRecord> seen;
    FileTable files;
    // The choice keeps a copy of what it was given, so the test can check the records read as well
    // as the bytes written.
    const auto added =
        files.add_records(occasion_file, [&](const std::vector<OccasionRecord>& present) {
            seen = present;
            return std::vector<OccasionRecord>{bob, eve};
        });
    // Both end marks come after the two lines, so they add no record; the unquoted line is read
    // like the quoted one.
    EXPECT_EQ(seen, (std::vector<OccasionRecord>{record("ANN", "03/14", "NONE"),
                                                 record("PETER", "01/02", "NONE")}));
    EXPECT_EQ(added, (std::vector<OccasionRecord>{bob, eve}));
    // Nothing follows the marks in the old file, so the new lines start where the first mark stood
    // and no mark is put back after them.
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + "PETER,01/02,NONE\r\n" +
                                          record_line("BOB", "12/28", "BIRTHDAY") +
                                          record_line("EVE 'E'", "12/31", "PARTY"));
    EXPECT_EQ(inode_of("TAMBORIX"), before) << "appended in place, never a copy";
    struct stat st {};
    ASSERT_EQ(::stat("TAMBORIX", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file's mode is kept";
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
}

TEST_F(AdditionTest, NothingToAddChangesNothingAndMakesNoFile) {
    FileTable files;
    EXPECT_TRUE(files.add_records(occasion_file, always({})).empty());
    EXPECT_TRUE(directory_entries().empty()) << "a missing file stays missing";

    // The same empty choice with a file present: the inode must stay, so the file is not even
    // rewritten with equal bytes.
    write_bytes("TAMBORIX", ann);
    const ino_t before = inode_of("TAMBORIX");
    EXPECT_TRUE(files.add_records(occasion_file, always({})).empty());
    EXPECT_EQ(inode_of("TAMBORIX"), before);
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
}

TEST_F(AdditionTest, AMissingFileIsCreatedWithTheLines) {
    FileTable files;
    files.add_records(occasion_file, always({bob}));
    EXPECT_EQ(file_bytes("TAMBORIX"), record_line("BOB", "12/28", "BIRTHDAY"));
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
}

TEST_F(AdditionTest, ALinkIsRefusedWhereTheKernelCannotTellWhereItLeads) {
    fs::create_directory("real");
    write_bytes("real/OCCASIONS", ann);
    fs::create_symlink("real/OCCASIONS", "TAMBORIX");
    LoggingFileSystem without_proc;
    without_proc.tells_paths = false;
    FileTable files(without_proc, FileTable::standard_block_size);
    // The refusal has to come before any byte reaches the target, which is why the target's
    // content is compared as well as the error.
    EXPECT_EQ(error_of([&] { files.add_records(occasion_file, always({bob})); }), 75);
    EXPECT_EQ(file_bytes("real/OCCASIONS"), ann);
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX", "real"}));

    // A file under its own name needs no answer.
    fs::remove("TAMBORIX");
    // The same FileTable, still unable to tell paths, now meets a plain file, so the earlier
    // refusal came from the link and left nothing behind that blocks the next addition.
    write_bytes("TAMBORIX", ann);
    files.add_records(occasion_file, always({bob}));
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + record_line("BOB", "12/28", "BIRTHDAY"));
}

TEST_F(AdditionTest, ALinkedFileIsReplacedWhereItIsAndTheLinkStays) {
    fs::create_directory("real");
    write_bytes("real/OCCASIONS", ann);
    fs::create_symlink("real/OCCASIONS", "TAMBORIX");
    FileTable files;
    files.add_records(occasion_file, always({bob}));
    // A rename over TAMBORIX would have turned the link into a plain file; the line has to arrive
    // in the file the link points to.
    EXPECT_TRUE(fs::is_symlink("TAMBORIX"));
    EXPECT_EQ(file_bytes("real/OCCASIONS"), ann + record_line("BOB", "12/28", "BIRTHDAY"));
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX", "real"}));
}

TEST_F(AdditionTest, AFileItCannotReadWholeIsLeftAsItIs) {
    const struct {
        std::string bytes;
        int error;
    } cases[] = {
        {ann + "\"BOB\",\"12/28\"\r\n", 62},  // the last line is cut short
    };
    for (const auto& c : cases) {
        write_bytes("TAMBORIX", c.bytes);
        FileTable files;
        // Stays false if the failure comes while the present records are read, before the choice
        // is asked for new ones.
        bool chosen = false;
        const auto error = error_of([&] {
            files.add_records(occasion_file, [&](const std::vector<OccasionRecord>&) {
                chosen = true;
                return std::vector<OccasionRecord>{bob};
            });
        });
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(chosen);
        EXPECT_EQ(file_bytes("TAMBORIX"), c.bytes);
        EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
    }
}

TEST_F(AdditionTest, BytesHiddenBehindAnEndMarkStayBehindItAfterTheNewLines) {
    // The second hidden line is a bare byte 255, which is no record in the written form. It has to
    // come through unchanged, so the hidden part must be moved as bytes.
    const std::string hidden = record_line("HIDDEN", "01/01", "Y") + "\xff\r\n";
    const std::string bob_line = record_line("BOB", "12/28", "BIRTHDAY");
    // The new line goes in at the first end mark and everything from that mark on moves up by its
    // length. In the second case the marks stand at offsets 22 and 23 after the 22 bytes of ann;
    // the 26 bytes of bob_line take them to 48 and 49.
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {ann + "\x1a" + hidden, ann + bob_line + "\x1a" + hidden},
        {ann + "\x1a\x1a" + hidden + "\x1a", ann + bob_line + "\x1a\x1a" + hidden + "\x1a"},
        {"\x1a" + hidden, bob_line + "\x1a" + hidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        write_bytes("TAMBORIX", c.before);
        std::vector<OccasionRecord> seen;
        FileTable files;
        files.add_records(occasion_file, [&](const std::vector<OccasionRecord>& present) {
            seen = present;
            return std::vector<OccasionRecord>{bob};
        });
        EXPECT_EQ(file_bytes("TAMBORIX"), c.after);
        EXPECT_EQ(seen.size(), c.before.starts_with(ann) ? 1u : 0u) << "only records before it";
        EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
    }
}

TEST_F(AdditionTest, AFullMediumLeavesTheOldFileAndNoNewOne) {
    write_bytes("TAMBORIX", ann);
    std::vector<OccasionRecord> many;
    // Each line is 216 bytes with its quotes, commas and line end, so the hundred come to 21600
    // bytes, well past the limit of 4096 set below.
    for (int i = 0; i < 100; ++i) many.push_back(record(std::string(200, 'A'), "03/14", "X"));
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error, as on a full medium.
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);
    // The soft limit alone is lowered; the hard one is kept, so the old soft limit can be set
    // again afterwards.
    const rlimit limit{4096, previous.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    FileTable files;
    const auto error = error_of([&] { files.add_records(occasion_file, always(many)); });
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, handler);
    EXPECT_EQ(error, 61);
    // Some of the new bytes can fit below the limit before a write fails, so whatever was appended
    // has to be taken off again.
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
}

// Another copy holding the file's lock: the records are read and chosen
// only once it lets go, so nothing it writes meanwhile is lost.
class ReleasingWait final : public LockWait {
  public:
    // Takes over the descriptor, which must hold the lock: the first wait closes it and sets it to
    // -1, and later waits are just counted.
    explicit ReleasingWait(int fd) : m_fd(fd) {}
    void wait_for_lock() override {
        ++waits;
        if (m_fd >= 0) {
            // The other copy adds its line, then lets go.
            const std::string line = record_line("OTHER", "01/01", "NONE");
            // The line goes in before the unlock. The other way round, the waiting addition could
            // read the file without it.
            ASSERT_EQ(::pwrite(m_fd, line.data(), line.size(), ::lseek(m_fd, 0, SEEK_END)),
                      static_cast<ssize_t>(line.size()));
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    int waits = 0;

  private:
    int m_fd;
};

TEST_F(AdditionTest, ItWaitsForTheLockAndReadsWhatTheOtherCopyWrote) {
    write_bytes("TAMBORIX", ann);
    // A flock lock belongs to the open file, not to the process, so this second open of the same
    // file conflicts with the addition's own and one process can play both copies.
    const int other = ::open("TAMBORIX", O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ReleasingWait wait(other);
    FileTable files;
    files.set_lock_wait(wait);
    std::vector<OccasionRecord> seen;
    files.add_records(occasion_file, [&](const std::vector<OccasionRecord>& present) {
        seen = present;
        return std::vector<OccasionRecord>{bob};
    });
    EXPECT_GE(wait.waits, 1);
    // ANN and OTHER: had the file been read before the lock was gained, the count would be 1.
    EXPECT_EQ(seen.size(), 2u) << "the other copy's line was read";
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + record_line("OTHER", "01/01", "NONE") +
                                          record_line("BOB", "12/28", "BIRTHDAY"));
}

// The other copy's deletion renames its new file over the name while this
// one waits for the old file's lock: the records come from the new file.
class ReplacingWait final : public LockWait {
  public:
    explicit ReplacingWait(int fd) : m_fd(fd) {}
    void wait_for_lock() override {
        if (m_fd < 0) return;
        write_bytes("OTHER$$$", record_line("OTHER", "01/01", "NONE"));
        // The rename comes before the close. Unlocked first, the old file could be locked and
        // added to while it still had the name, and the rename would then drop the new line.
        fs::rename("OTHER$$$", "TAMBORIX");
        ::close(m_fd);  // and so unlocked
        m_fd = -1;
    }

  private:
    int m_fd;
};

TEST_F(AdditionTest, AFileRenamedOverTheNameWhileItWaitedIsTheOneAddedTo) {
    write_bytes("TAMBORIX", ann);
    const int other = ::open("TAMBORIX", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ReplacingWait wait(other);
    FileTable files;
    files.set_lock_wait(wait);
    files.add_records(occasion_file, always({bob}));
    // The line of ann is gone with the old file. The lock waited for was on that file, so the name
    // has to be looked up again once it is gained; an append to the old file would be lost.
    EXPECT_EQ(file_bytes("TAMBORIX"),
              record_line("OTHER", "01/01", "NONE") + record_line("BOB", "12/28", "BIRTHDAY"));
}

TEST_F(AdditionTest, AnotherCopysReplacementUnderTheNameIsLeftAlone) {
    write_bytes("TAMBORIX", ann);
    write_bytes("TEMP$$$", "another copy's");
    // TEMP$$$ is also the name the addition's own record takes in the last test. Here it is taken
    // and locked, and the addition must still succeed without writing to it.
    const int other = ::open("TEMP$$$", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    FileTable files;
    files.add_records(occasion_file, always({bob}));
    ::close(other);
    EXPECT_EQ(file_bytes("TEMP$$$"), "another copy's");
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + record_line("BOB", "12/28", "BIRTHDAY"));
}

// The record of an append and its name are durable before the lines go
// in, the lines before the record goes. At the end of the file the record
// is a link, made durable by its directory's flush alone; over end marks it
// holds the bytes, and is flushed itself first.
TEST_F(AdditionTest, TheRecordIsDurableBeforeTheLinesGoIn) {
    const struct {
        const char* file;
        std::string before;
        std::vector<std::string> calls;
    } cases[] = {
        {"a plain file",
         ann,
         {"link TEMP$$$", "flush directory .", "write TAMBORIX", "flush TAMBORIX"}},
        {"a file ending in end marks",
         ann + "\x1a\x1a",
         {"write TEMP$$$", "flush TEMP$$$", "flush directory .", "write TAMBORIX",
          "flush TAMBORIX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_bytes("TAMBORIX", c.before);
        LoggingFileSystem logging;
        FileTable files(logging, FileTable::standard_block_size);
        files.add_records(occasion_file, always({bob}));
        // The whole log is compared, so a call out of order or an extra flush fails the test as
        // surely as a missing one.
        EXPECT_EQ(logging.log, c.calls);
        EXPECT_EQ(directory_entries(), (std::vector<std::string>{"TAMBORIX"}));
    }
}

}  // namespace
}  // namespace tamborix::test
