// The POSIX file system's copy between files: pieces larger than one call
// copies, at offsets in both files, read back against the bytes written;
// a source shorter than the length asked for is a failure, not a short copy.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "store/posix_file_system.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

class PosixCopy : public InTemporaryDirectory {};

TEST_F(PosixCopy, CopiesTheRangeAsItsBytesRead) {
    std::mt19937 random(7);
    std::string bytes(9 * 1024 * 1024 + 321, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    write_bytes("FROM", bytes);
    write_bytes("TO", "head");

    FileSystem& files = posix_file_system();
    const FileSystem::Handle from = files.open("FROM", OpenMode::Read);
    const FileSystem::Handle to = files.open("TO", OpenMode::ReadWrite);
    files.copy_range(from, 5, bytes.size() - 5, to, 4);
    files.copy_range(from, 0, 0, to, 0);  // nothing
    files.close(from);
    files.close(to);
    EXPECT_TRUE(file_bytes("TO") == "head" + bytes.substr(5)) << "the copy differs";
}

TEST_F(PosixCopy, ASourceShorterThanTheLengthFails) {
    write_bytes("FROM", "short");
    write_bytes("TO", "");
    FileSystem& files = posix_file_system();
    const FileSystem::Handle from = files.open("FROM", OpenMode::Read);
    const FileSystem::Handle to = files.open("TO", OpenMode::ReadWrite);
    EXPECT_THROW(files.copy_range(from, 0, 6, to, 0), FileFailure);
    files.close(from);
    files.close(to);
}

}  // namespace
}  // namespace tamborix::test
