// The import against what a user's system can throw at it: inputs without
// end, a file-size limit, termination signals while it waits, and signals it
// was started with ignored.
// The real program runs; its status, its messages and the occasion file are
// read back whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"
#include "app/started_program.h"

namespace tamborix::app_test {
namespace {

// Sanitizers reserve more address space than any limit a test could set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool address_space_limited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool address_space_limited = false;
#else
constexpr bool address_space_limited = true;
#endif
#else
constexpr bool address_space_limited = true;
#endif

void limit(int resource, rlim_t bytes) {
    const rlimit value{bytes, bytes};
    if (::setrlimit(resource, &value) != 0) ::_exit(126);
}

std::string cards(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contact " + std::to_string(i) +
                "\r\nBDAY:1970-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 10) +
                "\r\nEND:VCARD\r\n";
    return text;
}

class ImportLimits : public Commands {
  protected:
    void SetUp() override {
        write_occasions(old_file);
        ::signal(SIGPIPE, SIG_IGN);  // a writer to a program that ended gets EPIPE
    }
    void expect_file_untouched() const {
        EXPECT_EQ(occasions(), old_file);
        EXPECT_FALSE(file_exists(temporary_file));
    }
    std::string path(const std::string& name) const { return m_directory.file(name); }

    const std::string old_file = record_line("ANN", "03/14", "NONE");
};

// Zero bytes to a FIFO for as long as anyone reads it.
std::thread endless_writer(const std::string& fifo) {
    return std::thread([fifo] {
        const int out = ::open(fifo.c_str(), O_WRONLY);
        if (out < 0) return;
        const std::string zeros(1 << 16, '\0');
        while (::write(out, zeros.data(), zeros.size()) > 0) {
        }
        ::close(out);
    });
}

TEST_F(ImportLimits, InputsWithoutEndAreRefusedAtTheLimitWithBoundedMemory) {
    ASSERT_EQ(::mkfifo(path("feed").c_str(), 0600), 0);
    const struct {
        const char* file;
        const char* input;
        const char* message;
    } cases[] = {
        {"/dev/zero", "/dev/null", "/dev/zero is larger than 64 MiB"},
        {"-", "/dev/zero", "standard input is larger than 64 MiB"},
        {"feed", "/dev/null", "feed is larger than 64 MiB"},
        {".", "/dev/null", ". is a directory, not a file"},
    };
    for (const auto& c : cases) {
        std::thread writer;
        if (std::string(c.file) == "feed") writer = endless_writer(path("feed"));
        const int input = ::open(c.input, O_RDONLY);
        ASSERT_GE(input, 0);
        // Four times the limit is room enough for the program, far too
        // little for an input read whole.
        const pid_t pid = start_program(m_directory.path(), {"--import", c.file}, input, [] {
            if (address_space_limited) limit(RLIMIT_AS, 512ul << 20);
        });
        ::close(input);
        const Ended ended = wait_for_end(pid, m_directory.path());
        if (writer.joinable()) {
            // A program that never opened the FIFO must not leave the writer waiting.
            // Closed at once: the writer's next write then fails instead of
            // waiting for a reader that never reads.
            const int unblock = ::open(path("feed").c_str(), O_RDONLY | O_NONBLOCK);
            ::close(unblock);
            writer.join();
        }
        EXPECT_TRUE(exited_with(ended, 1)) << c.file << ": status " << ended.status;
        EXPECT_EQ(ended.errors,
                  std::string("tamborix: --import: ") + c.message + "; nothing was added\n");
        EXPECT_EQ(ended.output, "");
        expect_file_untouched();
    }
}

TEST_F(ImportLimits, AFileSizeLimitIsAWriteErrorAndTheOldFileStays) {
    write_file("contacts.vcf", cards(1000));
    const int input = ::open("/dev/null", O_RDONLY);
    const pid_t pid = start_program(m_directory.path(), {"--import", "contacts.vcf"}, input,
                                    [] { limit(RLIMIT_FSIZE, 4096); });
    const Ended ended = wait_for_end(pid, m_directory.path());
    EXPECT_TRUE(exited_with(ended, 1)) << "status " << ended.status;
    EXPECT_TRUE(one_line(ended.errors)) << ended.errors;
    EXPECT_EQ(ended.errors.rfind("tamborix: cannot add to TAMBORIX: Error 61", 0), 0u)
        << ended.errors;
    EXPECT_EQ(ended.output, "");
    expect_file_untouched();

    // A file near the limit: the redo record fits and the lines do not, so
    // the append stops part-way and is undone, the bytes its lines went
    // over (hidden behind an end mark) put back.
    std::string near_limit;
    for (int i = 0; near_limit.size() < 4096 - 200; ++i)
        near_limit += record_line("ANN " + std::to_string(i), "03/14", "NONE");
    near_limit += "\x1a" + std::string("HIDDEN BYTES");
    write_occasions(near_limit);
    write_file("contacts.vcf", cards(10));
    const pid_t appending = start_program(m_directory.path(), {"--import", "contacts.vcf"}, input,
                                          [] { limit(RLIMIT_FSIZE, 4096); });
    const Ended appended = wait_for_end(appending, m_directory.path());
    EXPECT_TRUE(exited_with(appended, 1)) << "status " << appended.status;
    EXPECT_EQ(appended.errors.rfind("tamborix: cannot add to TAMBORIX: Error 61", 0), 0u)
        << appended.errors;
    EXPECT_EQ(occasions(), near_limit);
    EXPECT_FALSE(file_exists(temporary_file));

    // An answer larger than the limit is a failure to write it, said once.
    std::string many;
    for (int i = 0; i < 200; ++i) many += record_line("ANN " + std::to_string(i), "03/14", "NONE");
    write_occasions(many);
    const pid_t exporting = start_program(m_directory.path(), {"--export-ics"}, input,
                                          [] { limit(RLIMIT_FSIZE, 4096); });
    ::close(input);
    const Ended exported = wait_for_end(exporting, m_directory.path());
    EXPECT_TRUE(exited_with(exported, 1)) << "status " << exported.status;
    EXPECT_TRUE(one_line(exported.errors)) << exported.errors;
}

// The program is waiting when the signal comes: reading a pipe whose
// writer never writes, opening a FIFO no writer opens, for the lock another
// copy holds on the file, or writing its answer into a pipe nobody reads.
TEST_F(ImportLimits, ATerminationSignalEndsEveryWaitByThatSignal) {
    ASSERT_EQ(::mkfifo(path("silent").c_str(), 0600), 0);
    write_file("contacts.vcf", cards(5000));  // far more lines than a pipe holds
    const struct {
        std::vector<std::string> arguments;
        bool file_locked;
        bool answer_unread;
    } cases[] = {
        {{"--import", "-"}, false, false},
        {{"--import", "silent"}, false, false},
        {{"--import", "contacts.vcf"}, true, false},
        {{"--import", "contacts.vcf", "--dry-run"}, false, true},
    };
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        for (const auto& c : cases) {
            const int locked = ::open(path(occasion_file).c_str(), O_RDONLY);
            ASSERT_GE(locked, 0);
            if (c.file_locked) {
                ASSERT_EQ(::flock(locked, LOCK_EX), 0);
            }
            int input[2], answer[2];
            ASSERT_EQ(::pipe(input), 0);
            ASSERT_EQ(::pipe(answer), 0);
            const pid_t pid = start_program(m_directory.path(), c.arguments, input[0], [&] {
                if (c.answer_unread) ::dup2(answer[1], 1);
                for (const int end : {input[0], input[1], answer[0], answer[1], locked})
                    ::close(end);
            });
            ::close(input[0]);
            ::close(answer[1]);
            // Long enough for the program to be waiting; a signal before
            // that ends it the same way.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(pid, sig);
            const Ended ended = wait_for_end(pid, m_directory.path(), std::chrono::seconds(10));
            ::close(input[1]);
            ::close(answer[0]);
            ::close(locked);
            EXPECT_TRUE(ended_by(ended, sig))
                << c.arguments[1] << ", signal " << sig << ": status " << ended.status
                << (ended.in_time ? "" : ", did not end");
            expect_file_untouched();
        }
    }
}

// Under nohup or in a background job a signal comes ignored: the import
// goes on through it as any command would.
TEST_F(ImportLimits, ASignalIgnoredFromTheStartStaysIgnored) {
    for (const int sig : {SIGHUP, SIGINT}) {
        write_occasions(old_file);
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        const pid_t pid = start_program(m_directory.path(), {"--import", "-"}, input[0], [&] {
            ::close(input[1]);
            ::signal(sig, SIG_IGN);
        });
        ::close(input[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, sig);
        const std::string card =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nBDAY:1970-03-15\r\nEND:VCARD\r\n";
        ASSERT_EQ(::write(input[1], card.data(), card.size()), static_cast<ssize_t>(card.size()));
        ::close(input[1]);
        const Ended ended = wait_for_end(pid, m_directory.path(), std::chrono::seconds(10));
        EXPECT_TRUE(exited_with(ended, 0)) << "signal " << sig << ": status " << ended.status;
        EXPECT_EQ(ended.output, "added 1, already there 0, skipped 0\n");
        EXPECT_EQ(occasions(), old_file + record_line("Ann Lee", "03/15", "BIRTHDAY"));
    }
}

}  // namespace
}  // namespace tamborix::app_test
