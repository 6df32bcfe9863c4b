// The import's reading and its changes, without the program: an input read
// whole only while within its limit, whatever kind of file gives it, and the
// file system that lets a termination signal abandon a change before it is
// made.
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

#include "app/exchange_helper/bounded_input.h"
#include "app/exchange_helper/interruptible_file_system.h"
#include "runtime/program_end.h"
#include "store/file_table.h"
#include "store/simulated_disk.h"
#include "support/occasion_lines.h"
#include "support/temporary_directory.h"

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

using test_support::TemporaryDirectory;

// A file of these bytes in the directory, by its path.
std::string file_in(const TemporaryDirectory& directory, std::string_view name,
                    std::string_view bytes) {
    const std::string path = directory.file(name);
    test_support::write_file(path, bytes);
    return path;
}

constexpr std::size_t limit = 100'000;  // more than one block read

struct Sized {
    std::size_t length;
    bool whole;
};
const Sized sizes[] = {{0, true},     {1, true},          {limit - 1, true},
                       {limit, true}, {limit + 1, false}, {3 * limit, false}};

TEST(BoundedInput, AFileUpToTheLimitIsReadWholeAndOneByteMoreIsRefused) {
    TemporaryDirectory directory;
    for (const Sized& s : sizes) {
        const std::string bytes = pattern(s.length);
        const BoundedInput input = read_bounded(file_in(directory, "input", bytes), limit);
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
    TemporaryDirectory directory;
    const int file = ::open(file_in(directory, "input", pattern(5 * limit)).c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    EXPECT_EQ(read_bounded(file, limit).end, BoundedInput::End::TooLarge);
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(limit + 1));
    ::close(file);
    // An input without end is no different.
    EXPECT_EQ(read_bounded("/dev/zero", limit).end, BoundedInput::End::TooLarge);
}

TEST(BoundedInput, WhatCannotBeReadIsToldApart) {
    TemporaryDirectory directory;
    const BoundedInput folder = read_bounded(directory.path(), limit);
    EXPECT_EQ(folder.end, BoundedInput::End::IsDirectory);
    const BoundedInput missing = read_bounded(directory.path() + "/missing", limit);
    EXPECT_EQ(missing.end, BoundedInput::End::CannotOpen);
    EXPECT_EQ(missing.error, ENOENT);
    const int written_only = ::open(file_in(directory, "out", "x").c_str(), O_WRONLY);
    const BoundedInput unreadable = read_bounded(written_only, limit);
    ::close(written_only);
    EXPECT_EQ(unreadable.end, BoundedInput::End::CannotRead);
    EXPECT_EQ(unreadable.error, EBADF);
}

// The calls that change a file are abandoned once the check throws; the
// others, and the removal of an abandoned new file above all, go on. After
// the first abandon every call goes on: the change is being undone.
TEST(InterruptibleFileSystem, EveryWriteFlushAndRenameIsCheckedFirstAndNothingElse) {
    struct Call {
        const char* name;
        bool checked;
        void (*run)(FileSystem&, FileSystem::Handle);
    };
    const Call calls[] = {
        {"write", true, [](FileSystem& f, FileSystem::Handle h) { f.write_at(h, 0, "x"); }},
        {"copy", true, [](FileSystem& f, FileSystem::Handle h) { f.copy_range(h, 0, 1, h, 1); }},
        {"flush", true, [](FileSystem& f, FileSystem::Handle h) { f.flush(h); }},
        {"rename", true, [](FileSystem& f, FileSystem::Handle) { f.rename("NEW", "OLD"); }},
        {"remove", false, [](FileSystem& f, FileSystem::Handle) { f.remove("NEW"); }},
        {"read", false,
         [](FileSystem& f, FileSystem::Handle h) {
             char c;
             f.read_at(h, 0, &c, 1);
         }},
        {"status", false, [](FileSystem& f, FileSystem::Handle h) { f.status(h); }},
    };
    for (const Call& call : calls) {
        test::SimulatedDisk disk({{"OLD", "old"}, {"NEW", "new"}});
        InterruptibleFileSystem files(disk, [] { throw TerminationRequest(SIGTERM); });
        const FileSystem::Handle handle = files.open("NEW", OpenMode::ReadWrite, 0600);
        const std::map<std::string, std::string> before = disk.visible_files();
        bool abandoned = false;
        try {
            call.run(files, handle);
        } catch (const TerminationRequest&) {
            abandoned = true;
        }
        EXPECT_EQ(abandoned, call.checked) << call.name;
        if (abandoned) {
            EXPECT_EQ(disk.visible_files(), before) << call.name;
            EXPECT_NO_THROW(call.run(files, handle)) << call.name << " once abandoned";
        }
        files.close(handle);
    }
}

// A signal at each moment of an addition: the file the old one or the new
// one, never a scratch file left beside it. The lines go over bytes hidden
// behind an end mark, so that undoing an abandoned append writes too.
TEST(InterruptibleFileSystem, AnAdditionAbandonedAtAnyMomentLeavesTheOldFile) {
    const std::string ann = "\"ANN\",\"03/14\",\"NONE\"\r\n";
    const std::string bob_line = "\"BOB\",\"12/28\",\"BIRTHDAY\"\r\n";
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {ann, ann + bob_line},
        {ann + "\x1a" + "HIDDEN", ann + bob_line + "\x1a" + "HIDDEN"},
        {ann + "\x1a\x1a", ann + bob_line},
    };
    OccasionRecord bob;
    bob.name = BasicString("BOB");
    bob.date = BasicString("12/28");
    bob.occasion = BasicString("BIRTHDAY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        int abandoned = 0, completed = 0;
        for (long moment = 0;; ++moment) {
            test::SimulatedDisk disk({{"TAMBORIX", c.before}});
            InterruptibleFileSystem files(disk, [&] {
                if (disk.calls() >= moment) throw TerminationRequest(SIGTERM);
            });
            bool ended = false;
            try {
                FileTable table(files, FileTable::standard_block_size);
                table.add_records(BasicString("TAMBORIX"), [&](const std::vector<OccasionRecord>&) {
                    return std::vector<OccasionRecord>{bob};
                });
            } catch (const TerminationRequest&) {
                ended = true;
            }
            const std::map<std::string, std::string> expected{
                {"TAMBORIX", ended ? c.before : c.after}};
            EXPECT_EQ(disk.visible_files(), expected) << "a signal after call " << moment;
            (ended ? abandoned : completed) += 1;
            if (!ended) break;
        }
        EXPECT_GT(abandoned, 0);
        EXPECT_EQ(completed, 1);
    }
}

}  // namespace
}  // namespace tamborix
