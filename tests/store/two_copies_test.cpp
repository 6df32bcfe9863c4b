// Two copies of the program on one occasion file, as two tables in one
// process: flock locks belong to open file descriptions, so the tables
// conflict as two processes would. A lock wrongly held between operations
// would hang these tests in the other table's call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store/file_table.h"
#include "store/lock_wait.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

namespace fs = std::filesystem;

// Equal numbers give equal records, so a test can work out the expected bytes apart from the
// records it adds: 3 gives NAME 3 on 03/13. The days stay between 10 and 19.
OccasionRecord numbered(int i) {
    return record("NAME " + std::to_string(i), "03/1" + std::to_string(i % 10), "OCCASION");
}

std::string lines_of(const std::vector<int>& numbers) {
    std::string bytes;
    for (const int i : numbers) bytes += encode_record_line(numbered(i));
    return bytes;
}

// Whether another open file description could lock the file now.
bool free_to_lock(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    // LOCK_NB makes flock fail at once instead of blocking, so a lock that is still held shows as
    // false and not as a hanging test.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A set, because the order in which a directory is iterated is unspecified.
std::set<std::string> directory_entries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

void add(FileTable& files, const OccasionRecord& r) {
    files.open_file(1, occasion_file, FileMode::Append);
    files.write_record(1, r);
    files.close_file(1);
}

// A deletion as the program does it, in steps, so that the other table can
// act between them.
class Deletion {
  public:
    // The table is kept by reference and must outlive the deletion.
    Deletion(FileTable& files, std::set<std::string> names_to_remove)
        : m_files(files), m_names(std::move(names_to_remove)) {}

    void open() {
        m_files.open_file(1, occasion_file, FileMode::Append);
        m_files.open_file(3, temporary_file, FileMode::Output);
        m_files.open_file(2, occasion_file, FileMode::Input);
    }
    // Copies one record; false at the end.
    bool copy_one() {
        // The end test comes before the read, so no record is asked for past the end.
        if (m_files.at_end_of_file(2)) return false;
        const OccasionRecord r = m_files.read_record(2);
        // A record left out of the copy is remembered whole, since replace() hands these records
        // over with the file names.
        if (m_names.contains(r.name.str()))
            m_removed.push_back(r);
        else
            m_files.write_record(3, r);
        // True for a record left out as well: callers count records read, not records written.
        return true;
    }
    void copy_rest() {
        while (copy_one()) {
        }
    }
    void close() {
        m_files.close_file(1);
        m_files.close_file(2);
        m_files.close_file(3);
    }
    // Comes after close(). The copy shows only what was kept, so m_removed is needed to say which
    // records this deletion took out.
    void replace() { m_files.replace_file(temporary_file, occasion_file, m_removed); }
    void run() {
        open();
        copy_rest();
        close();
        replace();
    }

  private:
    FileTable& m_files;
    std::set<std::string> m_names;
    std::vector<OccasionRecord> m_removed;
};

class TwoCopiesTest : public InTemporaryDirectory {
  protected:
    // GoogleTest builds a new fixture for each test, so neither table carries open files over from
    // one test to the next.
    FileTable a;
    FileTable b;
};

TEST_F(TwoCopiesTest, NoLockIsHeldBetweenOperations) {
    write_bytes("TAMBORIX", lines_of({1, 2}));
    const struct {
        const char* what;
        std::function<void()> operation;
    } steps[] = {
        {"open for Append", [&] { a.open_file(1, occasion_file, FileMode::Append); }},
        {"append", [&] { a.write_record(1, numbered(3)); }},
        {"open the copy", [&] { a.open_file(3, temporary_file, FileMode::Output); }},
        {"open for Input", [&] { a.open_file(2, occasion_file, FileMode::Input); }},
        {"end test", [&] { a.at_end_of_file(2); }},
        {"read", [&] { a.write_record(3, a.read_record(2)); }},
        {"close",
         [&] {
             a.close_file(1);
             a.close_file(2);
             a.close_file(3);
         }},
        {"replace", [&] { a.replace_file(temporary_file, occasion_file); }},
    };
    // The steps run in the order listed, as later ones use the file numbers that earlier ones
    // opened.
    for (const auto& step : steps) {
        step.operation();
        ASSERT_TRUE(free_to_lock("TAMBORIX")) << "after " << step.what;
    }
    // The file held 1 and 2, and the table appended 3 itself. The single read copied only 1, so
    // replacing leaves 1 alone: 2 and 3 do not come back.
    EXPECT_EQ(file_bytes("TAMBORIX"), lines_of({1}));
}

TEST_F(TwoCopiesTest, AnAddDuringADeletionIsKept) {
    // The other copy adds at each moment of the deletion.
    const struct {
        const char* when;
        int copied_before_add;  // -1: after closing
    } moments[] = {{"before copying", 0}, {"in the middle of the copy", 2}, {"after closing", -1}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.when);
        write_bytes("TAMBORIX", lines_of({1, 2, 3, 4}));
        Deletion deletion(b, {"NAME 2"});
        deletion.open();
        ASSERT_TRUE(free_to_lock("TAMBORIX"));
        if (m.copied_before_add >= 0) {
            // With 2, the deletion has already kept NAME 1 and dropped NAME 2 when the add comes,
            // and 3 and 4 are still to be read.
            for (int i = 0; i < m.copied_before_add; ++i) ASSERT_TRUE(deletion.copy_one());
            add(a, numbered(5));
            deletion.copy_rest();
            deletion.close();
        } else {
            deletion.copy_rest();
            deletion.close();
            ASSERT_TRUE(free_to_lock("TAMBORIX"));
            // The finished copy holds 1, 3 and 4 and knows nothing of 5, so replacing has to bring
            // 5 in from the occasion file.
            add(a, numbered(5));
        }
        deletion.replace();
        EXPECT_EQ(file_bytes("TAMBORIX"), lines_of({1, 3, 4, 5}));
        EXPECT_EQ(directory_entries(), std::set<std::string>{"TAMBORIX"});
    }
}

TEST_F(TwoCopiesTest, TwoDeletionsAtOnceRemoveBoth) {
    for (const bool a_replaces_first : {true, false}) {
        SCOPED_TRACE(a_replaces_first ? "first opened replaces first"
                                      : "second opened replaces first");
        write_bytes("TAMBORIX", lines_of({1, 2, 3, 4, 5}));
        Deletion in_a(a, {"NAME 2"});
        Deletion in_b(b, {"NAME 4"});
        in_a.open();
        in_b.open();
        // The second deletion writes a copy of its own.
        const std::string private_copy = "TEMP$$$." + std::to_string(::getpid());
        EXPECT_EQ(directory_entries(),
                  (std::set<std::string>{"TAMBORIX", "TEMP$$$", private_copy}));
        for (bool more = true; more;) {
            // Both calls are made before their results are combined; a direct || would skip the
            // second table's step whenever the first returned true.
            const bool more_in_a = in_a.copy_one();
            const bool more_in_b = in_b.copy_one();
            more = more_in_a || more_in_b;
        }
        in_a.close();
        in_b.close();
        ASSERT_TRUE(free_to_lock("TAMBORIX"));
        if (a_replaces_first) {
            in_a.replace();
            in_b.replace();
        } else {
            in_b.replace();
            in_a.replace();
        }
        // Each copy still holds the name the other removed: a's has 1, 3, 4, 5 and b's has 1, 2,
        // 3, 5. Whichever replaces last must not bring back the record that is already gone.
        EXPECT_EQ(file_bytes("TAMBORIX"), lines_of({1, 3, 5}));
        EXPECT_EQ(directory_entries(), std::set<std::string>{"TAMBORIX"});
    }
}

TEST_F(TwoCopiesTest, AnAppendAfterAnotherCopyReplacedTheFileLandsInTheNewFile) {
    write_bytes("TAMBORIX", lines_of({1, 2, 3}));
    a.open_file(1, occasion_file, FileMode::Append);
    a.write_record(1, numbered(4));
    // From here on the name belongs to a file other than the one table a opened, and that file
    // holds 2, 3 and 4.
    Deletion(b, {"NAME 1"}).run();
    a.write_record(1, numbered(5));
    // A second write checks that the table stays with the new file after the switch.
    a.write_record(1, numbered(6));
    a.close_file(1);
    EXPECT_EQ(file_bytes("TAMBORIX"), lines_of({2, 3, 4, 5, 6}));
}

TEST_F(TwoCopiesTest, TwoAppendersNeverOverwriteEachOther) {
    // Both open before either writes; with a stale end mark too, which the
    // first write removes and the second copy must not bring back.
    for (const std::string& tail : {std::string(), std::string(60, '\x1a')}) {
        SCOPED_TRACE(tail.empty() ? "plain end" : "end mark");
        write_bytes("TAMBORIX", lines_of({1}) + tail);
        a.open_file(1, occasion_file, FileMode::Append);
        b.open_file(1, occasion_file, FileMode::Append);
        ASSERT_TRUE(free_to_lock("TAMBORIX"));
        a.write_record(1, numbered(2));
        // Table b opened the file when it ended after record 1. Its write must go after record 2,
        // which a has added since, and a's next write must likewise go after 3.
        b.write_record(1, numbered(3));
        a.write_record(1, numbered(4));
        ASSERT_TRUE(free_to_lock("TAMBORIX"));
        b.close_file(1);
        a.close_file(1);
        EXPECT_EQ(file_bytes("TAMBORIX"), lines_of({1, 2, 3, 4}));
    }
}

// Another copy in the middle of writing a line, played by the test: it
// holds the file's lock while it writes the first half of the line, and
// writes the rest and lets go only when the table has found the lock held.
class HalfWrittenLine final : public LockWait {
  public:
    explicit HalfWrittenLine(const std::string& line) : m_line(line) {
        // Without O_CREAT the file must already be there, so the tests write it first.
        m_fd = ::open("TAMBORIX", O_WRONLY | O_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
        // The end is taken under the lock, when no table that honours the lock can move it.
        m_at = ::lseek(m_fd, 0, SEEK_END);
        write_part(0, m_line.size() / 2);
    }
    ~HalfWrittenLine() override { ::close(m_fd); }
    void wait_for_lock() override {
        // Only the first wait finishes the line and unlocks; later ones are just counted.
        if (waits++ == 0) {
            write_part(m_line.size() / 2, m_line.size());
            ::flock(m_fd, LOCK_UN);
        }
    }
    int waits = 0;

  private:
    void write_part(std::size_t from, std::size_t to) {
        // Both halves are placed by their offset from m_at: a line of 20 bytes puts 0 to 9 there
        // first and 10 to 19 after them.
        EXPECT_EQ(::pwrite(m_fd, m_line.data() + from, to - from, m_at + static_cast<off_t>(from)),
                  static_cast<ssize_t>(to - from));
    }
    std::string m_line;
    int m_fd = -1;
    off_t m_at = 0;
};

TEST_F(TwoCopiesTest, AnAddWaitsForTheOtherCopysLineAndLandsWholeAfterIt) {
    write_bytes("TAMBORIX", lines_of({1}));
    // Opened before the other copy takes its lock, so the one wait counted below belongs to the
    // write.
    a.open_file(1, occasion_file, FileMode::Append);
    HalfWrittenLine other(lines_of({2}));
    a.set_lock_wait(other);
    a.write_record(1, numbered(3));
    EXPECT_EQ(other.waits, 1) << "the add did not wait for the lock";
    a.close_file(1);
    EXPECT_EQ(file_bytes("TAMBORIX"), lines_of({1, 2, 3}));
}

TEST_F(TwoCopiesTest, AReaderOpenedDuringTheOtherCopysLineSeesOnlyWholeRecords) {
    write_bytes("TAMBORIX", lines_of({1}));
    {
        HalfWrittenLine other(lines_of({2}));
        // Set before the open, because here the open itself has to meet the held lock.
        a.set_lock_wait(other);
        a.open_file(1, occasion_file, FileMode::Input);
        EXPECT_EQ(other.waits, 1) << "the open did not wait for the lock";
    }
    EXPECT_EQ(a.read_record(1), numbered(1));
    // Record 2 was only half in the file when the open began; it reads whole because the open
    // waited for the rest.
    EXPECT_EQ(a.read_record(1), numbered(2));
    EXPECT_TRUE(a.at_end_of_file(1));
}

}  // namespace
}  // namespace tamborix::test
