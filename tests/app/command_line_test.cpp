// The program's arguments as a script meets them: answers on standard
// output with no terminal (standard input is not one), refusals and write
// failures in one line on standard error with a status that says so, and
// the month's list read back byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

TEST_F(Commands, HelpAndVersionAnswerWithoutATerminal) {
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "Usage: tamborix"},        {"-h", "Usage: tamborix"},
        {"--version", "tamborix 1."},         {"-V", "tamborix 1."},
        {"--help --version", "Usage: "},      {"--version --help", "tamborix 1."},
        {"--help --no-such-option", "Usage"}, {"--mute -V", "tamborix 1."},
    };
    for (const auto& [arguments, begins] : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0) << arguments;
        EXPECT_EQ(outcome.output.rfind(begins, 0), 0u) << arguments << ": " << outcome.output;
        EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos) << arguments;
        EXPECT_EQ(outcome.errors, "") << arguments;
    }
    EXPECT_TRUE(one_line(run("--version").output));
    // The usage names every option.
    const std::string usage = run("--help").output;
    for (const char* option :
         {"--mute", "--list", "-h", "--help", "-V", "--version", "-C DIR", "--directory", "--  "})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST_F(Commands, AnAnswerThatCannotBeWrittenIsAFailureSaidOnStandardError) {
    write_occasions(record_line("ANN", "01/05", "BIRTHDAY") +
                    record_line("BOB", "02/05", "BIRTHDAY"));
    for (const char* arguments : {"--help", "-V", "--list 1"}) {
        const Outcome outcome = run(arguments, {}, ">/dev/full");
        EXPECT_EQ(outcome.status, 1) << arguments;
        EXPECT_TRUE(one_line(outcome.errors)) << arguments << ": " << outcome.errors;
        EXPECT_NE(outcome.errors.find("No space left on device"), std::string::npos)
            << outcome.errors;
    }
}

TEST_F(Commands, WrongArgumentsAreRefusedInOneLineWithStatus2) {
    const std::pair<const char*, const char*> cases[] = {
        {"-x", "'-x'"},          {"TAMBORIX", "'TAMBORIX'"},
        {"--list 13", "'13'"},   {"--list 0", "'0'"},
        {"--list=DEC", "'DEC'"}, {"--list 1 2", "'2'"},
        {"--mute=1", "--mute"},  {"--no-such-option --help", "'--no-such-option'"},
    };
    for (const auto& [arguments, names] : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_EQ(outcome.output, "") << arguments;
        EXPECT_TRUE(one_line(outcome.errors)) << arguments << ": " << outcome.errors;
        EXPECT_NE(outcome.errors.find(names), std::string::npos) << outcome.errors;
    }
}

// Each bad argument named as what it is, in the whole line the program
// writes; the words of a bad number are the command's own.
TEST_F(Commands, EveryBadArgumentIsNamedAsWhatItIs) {
    const std::string hint = " (try 'tamborix --help')\n";
    const std::pair<const char*, std::string> cases[] = {
        {"--foo", "tamborix: unknown option '--foo'" + hint},
        {"-hV", "tamborix: unknown option '-hV'" + hint},
        {"--list -- --foo", "tamborix: unexpected argument '--foo'" + hint},
        {"-- --list", "tamborix: unexpected argument '--list'" + hint},
        {"--list -- 2", "tamborix: unexpected argument '2'" + hint},
        {"--export-ics -- a.ics", "tamborix: unexpected argument 'a.ics'" + hint},
        {"--import --", "tamborix: --import needs at least one FILE" + hint},
        {"--list 2 -C", "tamborix: -C needs a directory" + hint},
        {"--directory", "tamborix: --directory needs a directory" + hint},
        {"--upcoming -1", "tamborix: --upcoming: '-1' is no number of days; give 1 to 366\n"},
        {"--upcoming=-1", "tamborix: --upcoming: '-1' is no number of days; give 1 to 366\n"},
        {"--list -3 -C .", "tamborix: --list: '-3' is no month; give 1 to 12\n"},
        {"--list=", "tamborix: --list: '' is no month; give 1 to 12\n"},
    };
    for (const auto& [arguments, expected] : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_EQ(outcome.output, "") << arguments;
        EXPECT_EQ(outcome.errors, expected) << arguments;
    }
    // "--" with nothing after it, or with the files of --import: no refusal.
    write_occasions(record_line("ANN", "02/28", "BIRTHDAY"));
    for (const char* arguments : {"--list --", "--list 2 --", "-C . --list --"}) {
        const Outcome outcome = run(arguments, pinned_date("2027-02-28"));
        EXPECT_EQ(outcome.errors, "") << arguments;
        EXPECT_EQ(outcome.status, 0) << arguments;
    }
}

TEST_F(Commands, WithoutATerminalTheScreensSaySoAndFail) {
    for (const char* arguments : {"", "--mute"}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 1) << arguments;
        EXPECT_EQ(outcome.output, "") << arguments;
        EXPECT_TRUE(one_line(outcome.errors)) << arguments << ": " << outcome.errors;
    }
}

TEST_F(Commands, ListingWithoutAFileListsNothingAndMakesNone) {
    const Outcome outcome = run("--list", pinned_date("2027-02-28"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_FALSE(file_exists(occasion_file));
}

struct ListCase {
    const char* label;
    const char* day;        // the calendar's
    const char* arguments;  // after --list
    std::string expected;
};

void PrintTo(const ListCase& param, std::ostream* out) {
    *out << param.label;
}

class ListedMonth : public Commands, public ::testing::WithParamInterface<ListCase> {};

// The month's records in the file's order; today's marked, and on 28
// February of a common year the 29th's too.
TEST_P(ListedMonth, TheMonthsRecordsInFileOrderWithTodaysMarked) {
    const std::string file = record_line("ANN SMITH", "02/28", "BIRTHDAY") +
                             record_line("MARCH", "03/01", "SPRING") +
                             record_line("LEAP DAY", "02/29", "BIRTHDAY") +
                             record_line("SHORT", "2/28", "NEVER LISTED") +
                             record_line("BOB", "02/03", "WEDDING ANNIVERSARY");
    write_occasions(file);
    const Outcome outcome =
        run(std::string("--list ") + GetParam().arguments, pinned_date(GetParam().day));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.output, GetParam().expected);
    EXPECT_EQ(e2e::read_file(m_directory.file(occasion_file)), file) << "only read";
}

const std::string ann = "02/28  ANN SMITH                         BIRTHDAY\n";
const std::string leap = "02/29  LEAP DAY                          BIRTHDAY\n";
const std::string bob = "02/03  BOB                               WEDDING ANNIVERSARY\n";

INSTANTIATE_TEST_SUITE_P(
    Days, ListedMonth,
    ::testing::Values(
        ListCase{"CommonYear28th", "2027-02-28", "", "* " + ann + "* " + leap + "  " + bob},
        ListCase{"LeapYear28th", "2028-02-28", "", "* " + ann + "  " + leap + "  " + bob},
        ListCase{"LeapYear29th", "2028-02-29", "2", "  " + ann + "* " + leap + "  " + bob},
        ListCase{"CommonYear3rd", "2027-02-03", "02", "  " + ann + "  " + leap + "* " + bob},
        ListCase{"AnotherMonthHasNoMark", "2027-03-01", "2", "  " + ann + "  " + leap + "  " + bob},
        ListCase{"March", "2027-03-01", "", "* 03/01  MARCH                             SPRING\n"},
        ListCase{"EmptyMonth", "2027-02-28", "12", ""}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

struct EncodingCase {
    const char* locale;
    std::string expected;
};

// A name holding ESC, BEL and the 8-bit CSI 0x9B comes out as their code
// page 437 characters in UTF-8, or as '?' in ASCII: never as the bytes.
TEST_F(Commands, StoredControlBytesNeverReachTheOutput) {
    write_occasions(
        record_line("A\x1b[2JB\x07"
                    "C\x9b"
                    "1mD",
                    "12/25", "X\x0d\x0aY"));
    const EncodingCase cases[] = {
        // Twelve stored bytes in the name: twenty blanks fill it to 32.
        {"C.UTF-8",
         "  12/25  A\u2190[2JB\u2022C\u00A21mD" + std::string(22, ' ') + "X\u266A\u25D9Y\n"},
        {"C", "  12/25  A?[2JB?C?1mD" + std::string(22, ' ') + "X??Y\n"},
    };
    for (const auto& c : cases) {
        Environment environment = pinned_date("2027-12-01");
        environment.emplace_back("LC_ALL", c.locale);
        const Outcome outcome = run("--list 12", environment);
        EXPECT_EQ(outcome.status, 0) << c.locale;
        EXPECT_EQ(outcome.output, c.expected) << c.locale;
    }
}

// Arguments in messages are shown as stored bytes are: ESC, BEL, CR, the
// 8-bit CSI 0x9B and a lone lead byte 0xC3 (neither of them UTF-8) as their code page
// 437 characters in UTF-8, as '?' in ASCII; never as the bytes themselves.
// The shell's printf makes the bytes.
TEST_F(Commands, ArgumentsInMessagesNeverCarryControlBytes) {
    const struct {
        const char* arguments;
        std::string in_utf8;
        std::string in_ascii;
    } cases[] = {
        {"--list \"$(printf '\\033]0;TITLE\\007')\"",
         "tamborix: --list: '\u2190]0;TITLE\u2022' is no month; give 1 to 12\n",
         "tamborix: --list: '?]0;TITLE?' is no month; give 1 to 12\n"},
        {"--upcoming \"$(printf '1\\r')\"",
         "tamborix: --upcoming: '1\u266A' is no number of days; give 1 to 366\n",
         "tamborix: --upcoming: '1?' is no number of days; give 1 to 366\n"},
        {"\"$(printf -- '--\\233' )2J\"",
         "tamborix: unknown option '--\u00A22J' (try 'tamborix --help')\n",
         "tamborix: unknown option '--?2J' (try 'tamborix --help')\n"},
        {"--list 1 \"$(printf 'a\\303')\"",
         "tamborix: unexpected argument 'a\u251C' (try 'tamborix --help')\n",
         "tamborix: unexpected argument 'a?' (try 'tamborix --help')\n"},
    };
    for (const auto& c : cases) {
        for (const auto& [locale, expected] :
             {std::pair{"C.UTF-8", c.in_utf8}, std::pair{"C", c.in_ascii}}) {
            const Outcome outcome = run(c.arguments, {{"LC_ALL", locale}});
            EXPECT_EQ(outcome.status, 2) << c.arguments << " in " << locale;
            EXPECT_EQ(outcome.errors, expected) << c.arguments << " in " << locale;
        }
    }
}

// A damaged file stops the listings before a line is written, with one line
// on standard error that names the line of the file and what is wrong.
TEST_F(Commands, ADamagedFileIsNamedByItsLineOnStandardErrorWithStatus1) {
    const std::string first = record_line("ANN", "02/28", "BIRTHDAY");
    const std::pair<std::string, const char*> damages[] = {
        {first + "\r\n", "line 2 is empty"},
        {first + first + "\"BOB\",\"02/05\"\r\n", "line 3 has two fields"},
        {first + "\"BOB\",\"02/05\",\"BIRTH", "line 2 is not finished"},
    };
    for (const auto& [file, reason] : damages) {
        write_occasions(file);
        for (const char* arguments : {"--list", "--upcoming"}) {
            const Outcome outcome = run(arguments, pinned_date("2027-02-28"));
            EXPECT_EQ(outcome.status, 1) << arguments << ": " << reason;
            EXPECT_EQ(outcome.output, "") << "nothing half-listed";
            EXPECT_EQ(with_place_hidden(outcome.errors),
                      std::string("tamborix: cannot list TAMBORIX: ") + reason +
                          " (error 62 at PLACE)\n");
        }
        EXPECT_EQ(occasions(), file) << "only read";
    }
}

}  // namespace
}  // namespace tamborix::app_test
