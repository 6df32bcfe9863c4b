// The POSIX file system's flushes reach the system: the calls are wrapped
// at link time (-Wl,--wrap), so each one is seen with the descriptor it
// was made on before it goes on to the real call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "store/posix_file_system.h"
#include "store_test_support.h"

namespace {

struct Flush {
    ino_t inode;
    bool directory;
    bool data_only;
};
std::vector<Flush> g_flushes;

void note(int fd, bool data_only) {
    struct stat st {};
    ::fstat(fd, &st);
    g_flushes.push_back({st.st_ino, S_ISDIR(st.st_mode), data_only});
}

}  // namespace

extern "C" {
int __real_fdatasync(int fd);
int __real_fsync(int fd);
int __wrap_fdatasync(int fd) {
    note(fd, true);
    return __real_fdatasync(fd);
}
int __wrap_fsync(int fd) {
    note(fd, false);
    return __real_fsync(fd);
}
}

namespace tamborix::test {
namespace {

using PosixFlushTest = InTemporaryDirectory;

ino_t inode_of(const char* path) {
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0);
    return st.st_ino;
}

TEST_F(PosixFlushTest, AFileFlushAndADirectoryFlushEachReachTheSystem) {
    PosixFileSystem& file_system = posix_file_system();
    const auto handle = file_system.open("FILE", OpenMode::ReadWriteCreate);
    file_system.write_at(handle, 0, "bytes");
    g_flushes.clear();
    file_system.flush(handle);
    ASSERT_EQ(g_flushes.size(), 1u);
    EXPECT_EQ(g_flushes[0].inode, inode_of("FILE"));
    EXPECT_FALSE(g_flushes[0].directory);
    file_system.close(handle);

    g_flushes.clear();
    file_system.flush_directory(".");
    ASSERT_EQ(g_flushes.size(), 1u);
    EXPECT_EQ(g_flushes[0].inode, inode_of("."));
    EXPECT_TRUE(g_flushes[0].directory);
}

}  // namespace
}  // namespace tamborix::test
