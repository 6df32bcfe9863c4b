// The import among files it did not make: the occasion file a link to
// nothing, a link another user planted in a shared directory, or a file with
// bytes hidden behind an end mark. Nothing is ever created through a link,
// and hidden bytes stay behind the new lines as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

namespace fs = std::filesystem;

const std::string card =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n";
// What the card above must become: the month and day of its BDAY, with the year dropped.
const std::string ann_line = record_line("Ann Lee", "03/14", "BIRTHDAY");

// The status stays -1 when the program could not be started or did not exit by itself, so it never
// equals an expected status.
struct Outcome {
    int status = -1;
    std::string output;
    std::string errors;
};

// `tamborix --import cards.vcf` in the directory, as a script runs it.
Outcome import_cards(const std::string& directory, const std::string& errors_file) {
    // With exec the program takes the place of the shell, so pclose reports the program's own end.
    // The errors file is opened after the cd, so its path must be absolute.
    const std::string command = "cd '" + directory + "' && exec '" + program_path() +
                                "' --import cards.vcf </dev/null 2>'" + errors_file + "'";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), n);
    // pclose waits for the program to end, so the errors file is complete when it is read below.
    const int raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.errors = read_file(errors_file);
    return outcome;
}

// Only the start of the message is fixed. What follows the last colon is not compared.
const char* const refused_by_error_75 = "tamborix: cannot add to TAMBORIX: Error 75 at pgm-ctr: ";

TEST(ImportFiles, NothingIsCreatedThroughALinkToNothing) {
    e2e::TemporaryDirectory directory;
    const std::string work = directory.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(directory.file("synced").c_str(), 0700), 0);
    write_file(work + "/cards.vcf", card);
    fs::create_symlink("../synced/DATA", work + "/" + occasion_file);

    // The errors file lies outside work, so the listing of work below shows only what the import
    // left there.
    const Outcome outcome = import_cards(work, directory.file("errors"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.errors.starts_with(refused_by_error_75)) << outcome.errors;
    EXPECT_TRUE(fs::is_symlink(work + "/" + occasion_file));
    EXPECT_EQ(directory_entries(directory.file("synced")), std::vector<std::string>{});
    EXPECT_EQ(directory_entries(work), (std::vector<std::string>{"TAMBORIX", "cards.vcf"}));
}

// The kernel's refusal to follow a link in a sticky world-writable
// directory for anyone but its owner or the directory's, turned on for the
// test where root may and restored after it; false where it stays off.
class ProtectedLinks {
  public:
    ProtectedLinks() {
        // Only a setting that reads 0 is changed. At 1 nothing is needed, and at -1 it could not
        // be read, so the destructor has nothing to restore.
        m_before = value();
        if (m_before == 0 && set(1)) m_changed = true;
    }
    ~ProtectedLinks() {
        if (m_changed) set(m_before);
    }
    bool on() const { return value() == 1; }

  private:
    static constexpr const char* setting = "/proc/sys/fs/protected_symlinks";
    static int value() {
        std::ifstream in(setting);
        int v = -1;
        return in >> v ? v : -1;
    }
    // Closing flushes the value, so a refused write shows in the stream's state. The setting is
    // then read back, since only its real value counts.
    static bool set(int v) {
        std::ofstream out(setting);
        out << v << '\n';
        out.close();
        return static_cast<bool>(out) && value() == v;
    }
    int m_before = -1;
    bool m_changed = false;
};

TEST(ImportFiles, ALinkAnotherUserPlantedInASharedDirectoryIsNotFollowed) {
    if (!running_as_root()) GTEST_SKIP() << "planting another user's link needs root";
    // Lives until the test returns, so the setting is restored after a failed assertion as well.
    const ProtectedLinks protection;
    if (!protection.on()) GTEST_SKIP() << "fs.protected_symlinks is not 1 and cannot be set";
    constexpr uid_t nobody = 65534;
    e2e::TemporaryDirectory directory;
    const std::string shared = directory.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022. The kernel's rule
    // needs the directory both world-writable and sticky.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    write_file(shared + "/cards.vcf", card);
    const std::string victim = directory.file("victim");
    const std::string victim_bytes = record_line("Kept person", "01/01", "NONE");
    write_file(victim, victim_bytes);
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"a link to another file", victim},
        {"a link to nothing", directory.file("made")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = shared + "/" + occasion_file;
        fs::create_symlink(c.target, link);
        // lchown changes the link itself, where chown would follow it to the target. The link's
        // owner must be neither root, who follows it, nor the directory's owner, or the kernel
        // would let it through.
        ASSERT_EQ(::lchown(link.c_str(), nobody, nobody), 0);
        const Outcome outcome = import_cards(shared, directory.file("errors"));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.errors.starts_with(refused_by_error_75)) << outcome.errors;
        EXPECT_EQ(read_file(victim), victim_bytes);
        EXPECT_FALSE(fs::exists(directory.file("made")));
        EXPECT_EQ(directory_entries(shared), (std::vector<std::string>{"TAMBORIX", "cards.vcf"}));
        // Removes the link and not its target. Without this the next round could not create its
        // link under the same name.
        fs::remove(link);
    }
}

TEST(ImportFiles, BytesHiddenBehindAnEndMarkStayBehindTheNewLines) {
    e2e::TemporaryDirectory directory;
    const std::string kept = record_line("Kept person", "01/01", "NONE");
    // The tail ends in a byte that is not ASCII and has no line end after it, so any tidying of
    // the hidden part would show.
    const std::string hidden = "\x1a" + record_line("Hidden", "02/02", "NONE") + "\xff";
    write_file(directory.file(occasion_file), kept + hidden);
    write_file(directory.file("cards.vcf"), card);

    const Outcome outcome = import_cards(directory.path(), directory.file("errors"));
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "added 1, already there 0, skipped 0\n");
    // The new line goes in front of the mark, and the tail follows it byte for byte.
    EXPECT_EQ(read_file(directory.file(occasion_file)), kept + ann_line + hidden);
    // Here the errors file is in the same directory, so it belongs in the list.
    EXPECT_EQ(directory_entries(directory.path()),
              (std::vector<std::string>{"TAMBORIX", "cards.vcf", "errors"}));
}

}  // namespace
}  // namespace tamborix::reliability
