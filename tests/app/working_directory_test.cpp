// -C DIR as a user meets it: the real binary started in one directory works
// on the occasion file of another, for every command and the screens; a
// directory that cannot be entered is one line and status 2, with nothing
// done anywhere.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

using test_support::directory_entries;

// Runs the program from the test's own directory against files in a/b beneath it, then checks both
// places: the right file was used and the starting directory gained nothing. SetUp makes the two
// nested directories, and each test puts its files there before the first run. Several tests also
// plant a decoy where a wrong directory would be read, so a mistake shows as wrong output. The
// command tests compare status, output and errors of a finished run, while the last one works
// through a terminal session.
class OtherDirectory : public Commands {
  protected:
    void SetUp() override {
        // The parent has to come first, as mkdir makes one level only.
        ASSERT_EQ(::mkdir(m_directory.file("a").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_directory.file("a/b").c_str(), 0755), 0);
    }
};

const std::string ann = record_line("ANN", "02/28", "BIRTHDAY");
// The line expected from a run whose date is pinned to 28 February.
const std::string ann_listed = "* 02/28  ANN                               BIRTHDAY\n";

TEST_F(OtherDirectory, EveryFormOfTheOptionListsTheOtherFile) {
    write_file("a/b/TAMBORIX", ann);
    // A decoy dated in the same month: a run that stopped in a, or lost the second of two options,
    // would list it.
    write_file("a/TAMBORIX", record_line("NOT", "02/01", "THIS ONE"));
    // Repeated options add up, each taken from where the one before led: "-C a -C b" ends in a/b,
    // and "-C a/b/.. -C b" goes back to a and down again. The option may stand before or after the
    // command, and the months 2 and 02 name the pinned one.
    for (const char* arguments :
         {"-C a/b --list", "--list -C a/b", "-Ca/b --list 2", "--directory a/b --list",
          "--directory=a/b --list", "-C a -C b --list", "-C a --directory=b --list 02",
          "-C a/b -C . --list", "-C a/b/.. -C b --list"}) {
        const Outcome outcome = run(arguments, pinned_date("2027-02-28"));
        EXPECT_EQ(outcome.status, 0) << arguments;
        EXPECT_EQ(outcome.errors, "") << arguments;
        EXPECT_EQ(outcome.output, ann_listed) << arguments;
    }
    // A window of one day holds today alone, which is enough for a record dated on the pinned day.
    const Outcome upcoming = run("--upcoming 1 -C a/b", pinned_date("2027-02-28"));
    EXPECT_EQ(upcoming.output, "* 02/28  today        ANN" + std::string(29, ' ') + "  BIRTHDAY\n");
    EXPECT_EQ(upcoming.errors, "");
    EXPECT_FALSE(file_exists(occasion_file)) << "none made where it was started";
}

TEST_F(OtherDirectory, TheHelperWorksThereTooAndImportsTheFileFoundThere) {
    write_file("a/b/TAMBORIX", ann);
    const Outcome exported = run("-C a -C b --export-ics");
    EXPECT_EQ(exported.status, 0) << exported.errors;
    // A result of 0 from rfind with position 0 means the output starts with this text.
    EXPECT_EQ(exported.output.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << exported.output;
    EXPECT_NE(exported.output.find("SUMMARY:ANN"), std::string::npos) << exported.output;

    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Jones\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n";
    // The leading dash makes the name look like an option, so the run below needs "--" before it.
    write_file("a/b/-cards.vcf", card);
    // The same name in the starting directory, with no card in it: reading this one could not
    // yield Bob Jones.
    write_file("-cards.vcf", "not a card where the program was started\n");
    const Outcome added = run("-C a/b --import -- -cards.vcf");
    EXPECT_EQ(added.status, 0) << added.errors;
    // The new record goes after the one already there, and the birthday 1980-03-14 is stored
    // without its year.
    EXPECT_EQ(e2e::read_file(m_directory.file("a/b/TAMBORIX")),
              ann + record_line("Bob Jones", "03/14", "BIRTHDAY"));
    EXPECT_FALSE(file_exists(occasion_file));
}

TEST_F(OtherDirectory, ADirectoryThatCannotBeEnteredIsOneLineAndStatus2) {
    write_file("a/b/TAMBORIX", ann);
    // A card that could be imported, so an import that went ahead regardless would have something
    // to add.
    write_file("cards.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n");
    // Taken before the first run, so it holds no "errors" file; that is why the name is dropped
    // from each later listing.
    const std::vector<std::string> before = directory_entries(m_directory.path());
    // The bad directory comes before the command, after it, or behind a good one; in each position
    // it has to stop the run before any work is done.
    const struct {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"-C nowhere --list",
         "tamborix: cannot change to directory 'nowhere': No such file or directory\n"},
        {"--upcoming -C a -C nowhere",
         "tamborix: cannot change to directory 'nowhere': No such file or directory\n"},
        {"-C nowhere --export-ics",
         "tamborix: cannot change to directory 'nowhere': No such file or directory\n"},
        {"--import cards.vcf -C nowhere",
         "tamborix: cannot change to directory 'nowhere': No such file or directory\n"},
        {"-C a/b/TAMBORIX --list",
         "tamborix: cannot change to directory 'a/b/TAMBORIX': Not a directory\n"},
        // The screens: refused before the terminal is looked at.
        {"-C nowhere",
         "tamborix: cannot change to directory 'nowhere': No such file or directory\n"},
        {"--directory=", "tamborix: cannot change to directory '': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.arguments;
        EXPECT_EQ(outcome.output, "") << c.arguments;
        EXPECT_EQ(outcome.errors, c.expected) << c.arguments;
        std::vector<std::string> after = directory_entries(m_directory.path());
        std::erase(after, "errors");  // the harness's own
        EXPECT_EQ(after, before) << c.arguments;
        // The good directory is checked too, by its entries and by the bytes of its file.
        EXPECT_EQ(directory_entries(m_directory.file("a/b")), std::vector<std::string>{"TAMBORIX"});
        EXPECT_EQ(e2e::read_file(m_directory.file("a/b/TAMBORIX")), ann);
    }
}

// Kept apart from the command tests because the screens need the terminal session that AppTest
// supplies.
class OtherDirectoryScreens : public AppTest {};

TEST_F(OtherDirectoryScreens, TheEntryScreenMakesTheFileInTheOtherDirectory) {
    ASSERT_EQ(::mkdir(m_directory.file("book").c_str(), 0755), 0);
    start({"-C", "book", "--mute"}, {});
    // The date is not pinned here, so the menu is looked for on whichever row it lands.
    ASSERT_TRUE(wait_for_row_with(menu_text));
    session().send("U");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    // Checked while the entry screen is still open and before anything is typed: the file does not
    // wait for a first record.
    EXPECT_TRUE(exists("book/TAMBORIX"));
    EXPECT_FALSE(exists(occasion_file)) << "none made where it was started";
    // The first Escape goes back to the menu, the second ends the program; waiting for the menu
    // between them makes sure each key meets its own screen.
    session().press(Key::Escape);
    ASSERT_TRUE(wait_for_row_with(menu_text));
    session().press(Key::Escape);
    EXPECT_EQ(session().wait_for_exit(30s), 0);
}

}  // namespace
}  // namespace tamborix::app_test
