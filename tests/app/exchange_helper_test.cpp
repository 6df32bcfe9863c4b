// The exchange commands run in a helper program: found beside the program
// in a build and in the installed layout, missing said in one line, and the
// calendar library never in the program's own start; the sound library only
// where there is sound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

namespace fs = std::filesystem;

const std::string cards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n";

// The libraries mapped into a running process, by their file names.
std::string mapped_files(pid_t pid) {
    return e2e::read_file("/proc/" + std::to_string(pid) + "/maps");
}

bool maps_calendar_library(const std::string& maps) {
    return maps.find("libical") != std::string::npos || maps.find("libicu") != std::string::npos;
}

class ExchangeHelper : public Commands {
  protected:
    // A copy of the program alone in a directory of its own.
    void run_a_lone_copy() {
        const fs::path lone = fs::path(m_directory.path()) / "lone";
        fs::create_directory(lone);
        fs::copy_file(TAMBORIX_PROGRAM, lone / "tamborix");
        m_program = (lone / "tamborix").string();
    }
};

TEST_F(ExchangeHelper, WithoutItTheExchangeCommandsSayItInOneLineAndChangeNothing) {
    run_a_lone_copy();
    write_occasions(record_line("BOB", "01/02", "BIRTHDAY"));
    write_file("cards.vcf", cards);
    for (const char* arguments : {"--export-ics", "--import cards.vcf", "--import --dry-run -"}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 1) << arguments;
        EXPECT_EQ(outcome.output, "") << arguments;
        EXPECT_TRUE(one_line(outcome.errors)) << arguments << ": " << outcome.errors;
        EXPECT_NE(outcome.errors.find("tamborix-exchange is missing"), std::string::npos)
            << outcome.errors;
    }
    EXPECT_EQ(occasions(), record_line("BOB", "01/02", "BIRTHDAY"));
    // The commands that need no helper still answer.
    EXPECT_EQ(run("--list 1").status, 0);
}

TEST_F(ExchangeHelper, WhereItWasLookedForIsShownWithoutControlBytes) {
    const fs::path lone = fs::path(m_directory.path()) / "lone\x1b[2J";
    fs::create_directory(lone);
    fs::copy_file(TAMBORIX_PROGRAM, lone / "tamborix");
    m_program = (lone / "tamborix").string();
    const Outcome outcome = run("--export-ics", {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors.find('\x1b'), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("/lone\u2190[2J/tamborix-exchange and "), std::string::npos)
        << outcome.errors;
}

TEST_F(ExchangeHelper, TheInstalledProgramFindsItsInstalledHelper) {
    const std::string prefix = m_directory.file("installed");
    const std::string install = std::string("'") + TAMBORIX_CMAKE + "' --install '" +
                                TAMBORIX_BUILD_DIRECTORY + "' --prefix '" + prefix + "' >'" +
                                m_directory.file("install.log") + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << e2e::read_file(m_directory.file("install.log"));
    write_file("cards.vcf", cards);
    const Outcome built = run("--import --dry-run cards.vcf");
    m_program = prefix + "/bin/tamborix";
    const Outcome installed = run("--import --dry-run cards.vcf");
    EXPECT_EQ(installed.status, 0) << installed.errors;
    EXPECT_EQ(installed.errors, "");
    EXPECT_EQ(installed.output, built.output);
    EXPECT_NE(installed.output.find("would add 1"), std::string::npos) << installed.output;
    const Outcome calendar = run("--export-ics");
    EXPECT_EQ(calendar.status, 0) << calendar.errors;
    EXPECT_TRUE(calendar.output.starts_with("BEGIN:VCALENDAR\r\n")) << calendar.output;
}

class PlainStart : public AppTest {};

TEST_F(PlainStart, LoadsNoCalendarLibraryAndTheSoundLibraryOnlyForSound) {
    // The check itself sees the library where it is: in the helper, waiting
    // on its standard input.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const std::string helper =
        (fs::path(TAMBORIX_PROGRAM).parent_path() / "tamborix-exchange").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(helper.c_str(), helper.c_str(), "--import", "--dry-run", "-", nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    std::string helper_maps;
    // Mapped before main runs; looked at until the helper has exec'd.
    for (int i = 0; i < 200 && !maps_calendar_library(helper_maps); ++i) {
        ::usleep(10'000);
        helper_maps = mapped_files(child);
    }
    ::close(input[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(maps_calendar_library(helper_maps)) << "the helper never mapped libical";

    write_occasions(record_line("BOB", "01/02", "BIRTHDAY"));
    // The sound library is loaded by the thread that opens the device, and
    // only when there is sound.
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "with sound" : "muted");
        if (sound)
            start({}, capture_sound());
        else
            start({"--mute"}, {});
        ASSERT_TRUE(wait_for(2, 30, "TAMBORIX")) << row(2);
        ASSERT_TRUE(wait_for_row_with(menu_text)) << "the main menu";
        std::string maps = mapped_files(session().pid());
        for (int i = 0; sound && i < 1000 && maps.find("libasound") == std::string::npos; ++i) {
            ::usleep(10'000);
            maps = mapped_files(session().pid());
        }
        EXPECT_NE(maps.find("/tamborix\n"), std::string::npos) << "the maps were read: " << maps;
        EXPECT_FALSE(maps_calendar_library(maps)) << maps;
        EXPECT_EQ(maps.find("libasound") != std::string::npos, sound) << maps;
        session().send("\x1b");
        ASSERT_EQ(session().wait_for_exit(30s), 0);
    }
}

}  // namespace
}  // namespace tamborix::app_test
