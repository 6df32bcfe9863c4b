// The import's reading, without the program: an input read whole only while
// within its limit, whatever kind of file gives it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/bounded_input.h"

namespace tamborix {
namespace {

// Bytes no two places of which repeat within a block, so a block read
// twice or skipped shows.
std::string pattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) % 256);
    return bytes;
}

class Directory {
  public:
    Directory() {
        char name[] = "/tmp/bounded_input_XXXXXX";
        m_path = ::mkdtemp(name);
    }
    ~Directory() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = m_path + "/" + name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return path;
    }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

constexpr std::size_t limit = 100'000;  // more than one block read

struct Sized {
    std::size_t length;
    bool whole;
};
const Sized sizes[] = {{0, true},     {1, true},          {limit - 1, true},
                       {limit, true}, {limit + 1, false}, {3 * limit, false}};

TEST(BoundedInput, AFileUpToTheLimitIsReadWholeAndOneByteMoreIsRefused) {
    Directory directory;
    for (const Sized& s : sizes) {
        const std::string bytes = pattern(s.length);
        const BoundedInput input = read_bounded(directory.file("input", bytes), limit);
        EXPECT_EQ(input.end, s.whole ? BoundedInput::End::Whole : BoundedInput::End::TooLarge)
            << s.length;
        EXPECT_EQ(input.bytes, s.whole ? bytes : "") << s.length;
    }
}

TEST(BoundedInput, APipeGivingPiecesOfAnySizeIsReadTheSame) {
    // The writer of a refused input learns of it by EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    for (const Sized& s : sizes) {
        for (const std::size_t piece : {std::size_t{7}, std::size_t{70'000}}) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            const std::string bytes = pattern(s.length);
            std::thread writer([&] {
                for (std::size_t at = 0; at < bytes.size(); at += piece) {
                    const std::size_t n = std::min(piece, bytes.size() - at);
                    if (::write(ends[1], bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
                }
                ::close(ends[1]);
            });
            const BoundedInput input = read_bounded(ends[0], limit);
            ::close(ends[0]);  // a writer still at work gets EPIPE and stops
            writer.join();
            EXPECT_EQ(input.end, s.whole ? BoundedInput::End::Whole : BoundedInput::End::TooLarge)
                << s.length << " in pieces of " << piece;
            EXPECT_EQ(input.bytes, s.whole ? bytes : "") << s.length << " in pieces of " << piece;
        }
    }
}

TEST(BoundedInput, ReadingStopsOneBytePastTheLimit) {
    Directory directory;
    const int file = ::open(directory.file("input", pattern(5 * limit)).c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    EXPECT_EQ(read_bounded(file, limit).end, BoundedInput::End::TooLarge);
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(limit + 1));
    ::close(file);
    // An input without end is no different.
    EXPECT_EQ(read_bounded("/dev/zero", limit).end, BoundedInput::End::TooLarge);
}

TEST(BoundedInput, WhatCannotBeReadIsToldApart) {
    Directory directory;
    const BoundedInput folder = read_bounded(directory.path(), limit);
    EXPECT_EQ(folder.end, BoundedInput::End::IsDirectory);
    const BoundedInput missing = read_bounded(directory.path() + "/missing", limit);
    EXPECT_EQ(missing.end, BoundedInput::End::CannotOpen);
    EXPECT_EQ(missing.error, ENOENT);
    const int written_only = ::open(directory.file("out", "x").c_str(), O_WRONLY);
    const BoundedInput unreadable = read_bounded(written_only, limit);
    ::close(written_only);
    EXPECT_EQ(unreadable.end, BoundedInput::End::CannotRead);
    EXPECT_EQ(unreadable.error, EBADF);
}

}  // namespace
}  // namespace tamborix
