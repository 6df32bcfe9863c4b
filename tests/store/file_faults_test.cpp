// Failures of the medium: full, write-protected, immutable. A write that
// fails part-way leaves no piece of its line behind. The mounts and file
// flags need root; those tests skip themselves without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "store/file_table.h"
#include "store/record_line.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

namespace fs = std::filesystem;

OccasionRecord long_record(int i) {
    return record(std::string(200, static_cast<char>('A' + i % 26)), "03/14",
                  "NUMBER " + std::to_string(i));
}

// Writes records under the number until one fails; the error and how many
// went in.
std::pair<std::optional<int>, int> write_until_failure(FileTable& files, int number, int most) {
    for (int i = 0; i < most; ++i)
        if (const auto failure = error_of([&] { files.write_record(number, long_record(i)); }))
            return {failure, i};
    return {std::nullopt, most};
}

std::string long_lines(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += encode_record_line(long_record(i));
    return bytes;
}

// Files may not grow beyond a size, as under a quota; writing past it fails
// with EFBIG instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previous_handler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_previous.rlim_max};
        m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previous_handler);
    }
    bool ok() const { return m_ok; }

  private:
    rlimit m_previous{};
    sighandler_t m_previous_handler;
    bool m_ok = false;
};

using FaultTest = InTemporaryDirectory;

TEST_F(FaultTest, AnAppendThatFailsPartWayIsCutBack) {
    const std::size_t line = encode_record_line(long_record(0)).size();
    write_bytes("TAMBORIX", ann);
    FileTable files;
    files.open_file(1, occasion_file, FileMode::Append);
    {
        FileSizeLimit limit(ann.size() + 3 * line + line / 2);
        ASSERT_TRUE(limit.ok());
        const auto [failure, written] = write_until_failure(files, 1, 10);
        EXPECT_EQ(failure, error::disk_full);
        EXPECT_EQ(written, 3);
        EXPECT_EQ(file_bytes("TAMBORIX"), ann + long_lines(3));
    }
    // The table stays in step: the next record follows the last whole one.
    files.write_record(1, long_record(3));
    files.close_file(1);
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + long_lines(4));
}

TEST_F(FaultTest, ACopyThatFailsPartWayIsCutBackAndTheOccasionFileIsKept) {
    const std::string original = ann + long_lines(5);
    write_bytes("TAMBORIX", original);
    const std::size_t line = encode_record_line(long_record(0)).size();
    FileTable files;
    files.open_file(3, temporary_file, FileMode::Output);
    files.open_file(2, occasion_file, FileMode::Input);
    files.read_record(2);  // ANN is not copied
    {
        FileSizeLimit limit(2 * line + 10);
        ASSERT_TRUE(limit.ok());
        std::optional<int> failure;
        while (!failure && !files.at_end_of_file(2)) {
            const OccasionRecord r = files.read_record(2);
            failure = error_of([&] { files.write_record(3, r); });
        }
        // Lines held back fail at the latest when the copy is closed.
        if (!failure) failure = error_of([&] { files.close_file(3); });
        EXPECT_EQ(failure, error::disk_full);
    }
    // The copy ends on a whole line, and the occasion file is untouched.
    const std::string copy = file_bytes("TEMP$$$");
    EXPECT_EQ(copy, long_lines(static_cast<int>(copy.size() / line)));
    EXPECT_EQ(file_bytes("TAMBORIX"), original);
    // Closing everything takes the unused copy away.
    files.close_all_files();
    EXPECT_FALSE(fs::exists("TEMP$$$"));
}

// The same for lines passed across as they are, in runs written at once.
TEST_F(FaultTest, ARunOfLinesThatFailsPartWayIsCutBack) {
    const std::string original = long_lines(600);
    write_bytes("TAMBORIX", original);
    FileTable files(FileTable::large_block_size);
    files.open_file(3, temporary_file, FileMode::Output);
    files.open_file(2, occasion_file, FileMode::Input);
    {
        FileSizeLimit limit(original.size() / 2);
        ASSERT_TRUE(limit.ok());
        // The deletion's loop: a record read in full where the pass stops.
        const auto copy_all = [&] {
            OccasionRecord r;
            for (;;) {
                files.copy_records_not_named(2, 3, "\x01", 3);
                if (files.at_end_of_file(2)) break;
                files.read_record_into(2, r);
                files.copy_record(2, 3, r);
            }
            files.close_file(3);
        };
        EXPECT_EQ(error_of(copy_all), error::disk_full);
    }
    const std::string copy = file_bytes("TEMP$$$");
    EXPECT_TRUE(copy.ends_with("\r\n") && original.starts_with(copy));
    EXPECT_TRUE(file_bytes("TAMBORIX") == original);
    files.close_all_files();
}

TEST_F(FaultTest, ADeviceIsNoOccasionFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device";
    fs::create_symlink("/dev/full", "TAMBORIX");
    FileTable files;
    for (const FileMode mode : {FileMode::Append, FileMode::Input})
        EXPECT_EQ(error_of([&] { files.open_file(1, occasion_file, mode); }), error::access_denied);
}

// A file system mounted for one test in its directory, which the test works
// in; unmounted when the test ends. The process first takes a mount table of
// its own where it can, so that a test killed half-way leaves no mount behind.
class MountedHere {
  public:
    MountedHere(const char* source, const char* type, unsigned long flags, const char* options) {
        static const bool private_mounts =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        (void)private_mounts;
        fs::create_directory("mounted");
        m_ok = ::mount(source, "mounted", type, flags, options) == 0;
        m_outside = fs::current_path();
    }
    // A bind mount made read-only by remounting it.
    bool make_read_only() {
        return m_ok = m_ok && ::mount(nullptr, "mounted", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                      nullptr) == 0;
    }
    bool enter() {
        if (m_ok) fs::current_path("mounted");
        return m_ok;
    }
    ~MountedHere() {
        fs::current_path(m_outside);
        if (m_ok) ::umount2("mounted", MNT_DETACH);
    }

  private:
    bool m_ok = false;
    fs::path m_outside;
};

#define REQUIRE_ROOT() \
    if (::geteuid() != 0) GTEST_SKIP() << "needs root"

// Fills the working directory's file system up to the last block.
void fill_up() {
    const int fd = ::open("FILLER", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'F');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// Records after `start` that end it exactly at a 4 KiB page.
std::string filled_to_a_page(std::string start) {
    // Starts more than a line's frame away from the page's end.
    const std::size_t frame = record_line("", "03/14", "NONE").size();
    while (start.size() % 4096 != 0) {
        const std::size_t left = 4096 - start.size() % 4096;
        // A long record ends it when one fits the rest, else one of 200.
        const std::size_t name = left - frame <= 255 ? left - frame : 200;
        start += record_line(std::string(name, 'F'), "03/14", "NONE");
    }
    return start;
}

// On a full disk a line goes in where the file's last page has room for
// it, and fails with error 61 where it needs a new one, the file as it was
// and nothing left beside it.
TEST_F(FaultTest, FullDiskWhileAppending) {
    REQUIRE_ROOT();
    MountedHere disk("tmpfs", "tmpfs", 0, "size=64k");
    if (!disk.enter()) GTEST_SKIP() << "cannot mount a tmpfs";
    write_bytes("TAMBORIX", ann);
    fill_up();
    {
        FileTable files;
        files.open_file(1, occasion_file, FileMode::Append);
        files.write_record(1, long_record(0));
        files.close_all_files();
    }
    EXPECT_EQ(file_bytes("TAMBORIX"), ann + long_lines(1));

    const std::string page = filled_to_a_page(ann + long_lines(1));
    fs::remove("FILLER");
    write_bytes("TAMBORIX", page);
    fill_up();
    FileTable files;
    files.open_file(1, occasion_file, FileMode::Append);
    EXPECT_EQ(error_of([&] { files.write_record(1, long_record(0)); }), error::disk_full);
    EXPECT_EQ(file_bytes("TAMBORIX"), page);
    EXPECT_EQ(fs::exists("TEMP$$$"), false);
    EXPECT_EQ(fs::exists("TAMBORIX.$$$"), false) << "the copy was left behind";
    fs::remove("FILLER");
    files.write_record(1, long_record(0));
    files.close_all_files();
    EXPECT_EQ(file_bytes("TAMBORIX"), page + long_lines(1));
}

// An add needs room for its line, never room for a copy of the file: with
// 8 KiB left beside a 40 KiB file, a line goes in.
TEST_F(FaultTest, ANearlyFullDiskTakesALineThatFits) {
    REQUIRE_ROOT();
    MountedHere disk("tmpfs", "tmpfs", 0, "size=64k");
    if (!disk.enter()) GTEST_SKIP() << "cannot mount a tmpfs";
    const std::string original = ann + long_lines(185);
    ASSERT_GT(original.size(), 40u * 1024);
    write_bytes("TAMBORIX", original);
    fill_up();
    ASSERT_EQ(::truncate("FILLER", static_cast<off_t>(fs::file_size("FILLER") - 8 * 1024)), 0);
    FileTable files;
    files.open_file(1, occasion_file, FileMode::Append);
    files.write_record(1, record("NEW", "12/31", "ONE"));
    files.close_all_files();
    EXPECT_EQ(file_bytes("TAMBORIX"), original + record_line("NEW", "12/31", "ONE"));
    EXPECT_EQ(fs::exists("TEMP$$$"), false);
}

// An import at the end of the file needs room for its lines, never for a
// copy of the file. With 8 KiB left beside a 40 KiB file ten long lines go
// in; a hundred do not all fit, so the append stops part-way and is undone:
// error 61, the file as it was, no scratch file.
TEST_F(FaultTest, ANearlyFullDiskTakesAnImportThatFitsAndUndoesOneThatDoesNot) {
    REQUIRE_ROOT();
    MountedHere disk("tmpfs", "tmpfs", 0, "size=64k");
    if (!disk.enter()) GTEST_SKIP() << "cannot mount a tmpfs";
    const std::string original = ann + long_lines(185);
    const struct {
        int records;
        std::optional<int> error;
    } cases[] = {{10, std::nullopt}, {100, error::disk_full}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        fs::remove("FILLER");
        write_bytes("TAMBORIX", original);
        fill_up();
        ASSERT_EQ(::truncate("FILLER", static_cast<off_t>(fs::file_size("FILLER") - 8 * 1024)), 0);
        std::vector<OccasionRecord> imported;
        for (int i = 0; i < c.records; ++i) imported.push_back(long_record(100 + i));
        FileTable files;
        const auto failure = error_of([&] {
            files.add_records(occasion_file,
                              [&](const std::vector<OccasionRecord>&) { return imported; });
        });
        EXPECT_EQ(failure, c.error);
        std::string lines;
        for (const OccasionRecord& r : imported) lines += encode_record_line(r);
        EXPECT_EQ(file_bytes("TAMBORIX"), c.error ? original : original + lines);
        EXPECT_EQ(fs::exists("TEMP$$$"), false);
    }
}

TEST_F(FaultTest, FullDiskWhileWritingTheTemporaryFile) {
    REQUIRE_ROOT();
    MountedHere disk("tmpfs", "tmpfs", 0, "size=64k");
    if (!disk.enter()) GTEST_SKIP() << "cannot mount a tmpfs";
    const std::string original = ann + long_lines(3);
    write_bytes("TAMBORIX", original);
    fill_up();
    FileTable files;
    files.open_file(1, occasion_file, FileMode::Append);
    files.open_file(3, temporary_file, FileMode::Output);
    files.open_file(2, occasion_file, FileMode::Input);
    const OccasionRecord first = files.read_record(2);
    // The copy's lines may be held back: the failure comes at the latest
    // when the copy is closed.
    EXPECT_EQ(error_of([&] {
                  files.write_record(3, first);
                  files.close_file(3);
              }),
              error::disk_full);
    EXPECT_EQ(file_bytes("TEMP$$$"), "");
    files.close_all_files();
    EXPECT_EQ(file_bytes("TAMBORIX"), original);
    EXPECT_FALSE(fs::exists("TEMP$$$"));
}

TEST_F(FaultTest, WriteProtectedMedium) {
    REQUIRE_ROOT();
    fs::create_directory("data");
    write_bytes("data/TAMBORIX", ann);
    write_bytes("data/OLD", ann);
    MountedHere disk("data", nullptr, MS_BIND, nullptr);
    if (!disk.make_read_only() || !disk.enter())
        GTEST_SKIP() << "cannot make a read-only bind mount";
    FileTable files;
    const struct {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"Append", [&] { files.open_file(1, occasion_file, FileMode::Append); }},
        {"Output", [&] { files.open_file(3, temporary_file, FileMode::Output); }},
        {"Output over an existing file", [&] { files.open_file(3, "OLD", FileMode::Output); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of(c.operation), error::write_protected);
    }
    files.open_file(1, occasion_file, FileMode::Input);
    EXPECT_EQ(files.read_record(1), record("ANN", "03/14", "NONE"));
    EXPECT_TRUE(files.at_end_of_file(1));
    files.close_all_files();
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    EXPECT_EQ(file_bytes("OLD"), ann);
}

TEST_F(FaultTest, WriteProtectedEmptyMediumCannotTakeANewFile) {
    REQUIRE_ROOT();
    MountedHere disk("tmpfs", "tmpfs", MS_RDONLY, "size=64k");
    if (!disk.enter()) GTEST_SKIP() << "cannot mount a read-only tmpfs";
    FileTable files;
    EXPECT_EQ(error_of([&] { files.open_file(1, occasion_file, FileMode::Append); }),
              error::write_protected);
    EXPECT_EQ(error_of([&] { files.open_file(1, occasion_file, FileMode::Input); }),
              error::file_not_found);
}

// The immutable flag, cleared again when the test ends.
class Immutable {
  public:
    explicit Immutable(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {
        m_ok = m_fd >= 0 && set(true);
    }
    ~Immutable() {
        if (m_ok) set(false);
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }

  private:
    bool set(bool on) {
        int flags = 0;
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int m_fd;
    bool m_ok = false;
};

TEST_F(FaultTest, ImmutableFiles) {
    REQUIRE_ROOT();
    write_bytes("TAMBORIX", ann);
    write_bytes("TEMP$$$", ann);
    Immutable occasions("TAMBORIX");
    Immutable temporary("TEMP$$$");
    if (!occasions.ok() || !temporary.ok()) GTEST_SKIP() << "cannot set the immutable flag";
    FileTable files;
    const struct {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"Append", [&] { files.open_file(1, occasion_file, FileMode::Append); }},
        {"Output", [&] { files.open_file(3, temporary_file, FileMode::Output); }},
        {"replace",
         [&] {
             files.open_replacement(3, "NEW", occasion_file);
             files.close_file(3);
             files.replace_file("NEW", occasion_file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of(c.operation), error::access_denied);
    }
    files.open_file(1, occasion_file, FileMode::Input);
    EXPECT_EQ(files.read_record(1), record("ANN", "03/14", "NONE"));
    files.close_all_files();
    EXPECT_EQ(file_bytes("TAMBORIX"), ann);
    EXPECT_EQ(file_bytes("TEMP$$$"), ann);
    EXPECT_FALSE(fs::exists("NEW"));
}

TEST_F(FaultTest, ALinkIntoADirectoryClosedToNewFilesChangesNothing) {
    fs::create_directory("synced");
    write_bytes("synced/DATA", ann);
    fs::create_symlink("synced/DATA", "TAMBORIX");
    // Root passes permission bits; the immutable flag stops it too.
    std::optional<Immutable> closed;
    if (::geteuid() == 0) {
        closed.emplace("synced");
        if (!closed->ok()) GTEST_SKIP() << "cannot set the immutable flag";
    } else {
        fs::permissions("synced", fs::perms::owner_read | fs::perms::owner_exec);
    }
    FileTable files;
    const struct {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"deleting", [&] { files.open_replacement(3, temporary_file, occasion_file); }},
        {"adding",
         [&] {
             files.open_file(1, occasion_file, FileMode::Append);
             files.write_record(1, record("BOB", "01/01", "BIRTHDAY"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of(c.operation), error::access_denied);
        files.close_all_files();
        EXPECT_TRUE(fs::is_symlink("TAMBORIX"));
        EXPECT_EQ(file_bytes("synced/DATA"), ann);
        EXPECT_EQ(std::distance(fs::directory_iterator("synced"), fs::directory_iterator()), 1);
    }
    closed.reset();
    fs::permissions("synced", fs::perms::owner_all);
}

}  // namespace
}  // namespace tamborix::test
