// The pieces behind the commands that answer on standard output: the
// arguments, a stored byte's form in an encoding, the listing's line, the
// month a user types and which records are today's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/locale_text.h"
#include "app/commands/occasion_list.h"
#include "app/occasions/occasion_day.h"

namespace tamborix {
namespace {

// Table-driven tests that call the functions directly and start no program. Words go through
// parse_command_line, stored bytes through LocaleText into an encoding, records through
// format_occasion_line, and dates through the functions that pick and mark a listing's records.
// Each table row holds an input beside a result written out by hand, and a loop compares the two.
// The tests share no fixture and no changing state, so they may run in any order.
struct ArgumentsCase {
    std::vector<std::string> arguments;
    Command command;
    // Empty when no value was given, which differs from a value that is an empty string.
    std::optional<std::string> argument;
    bool mute;
    // When set, only the refusal is compared; the row's command, argument and mute are fillers.
    bool refused;
};

// Words are judged from left to right, so "-V --no-such-thing" still answers while "--bogus
// --help" is refused. "--list" takes the next word as its month unless that is an option: "--list
// --mute" leaves the month empty and sets mute, and in "--list 1 2" the 2 has no place.
TEST(CommandLineParse, ArgumentsAndWhatTheySelect) {
    const ArgumentsCase cases[] = {
        {{}, Command::Run, {}, false, false},
        {{"--mute"}, Command::Run, {}, true, false},
        {{"-h"}, Command::Help, {}, false, false},
        {{"-V"}, Command::Version, {}, false, false},
        // The first of help and version answers, whatever follows.
        {{"--help", "--version"}, Command::Help, {}, false, false},
        {{"--version", "--help"}, Command::Version, {}, false, false},
        {{"-V", "--no-such-thing"}, Command::Version, {}, false, false},
        {{"--list"}, Command::List, {}, false, false},
        {{"--list", "12"}, Command::List, "12", false, false},
        {{"--list=3"}, Command::List, "3", false, false},
        {{"--list", "--mute"}, Command::List, {}, true, false},
        {{"--mute", "--list", "07"}, Command::List, "07", true, false},
        {{"--list", "1", "2"}, Command::Run, {}, false, true},
        {{"--list", "--list"}, Command::Run, {}, false, true},
        {{"--mute=yes"}, Command::Run, {}, false, true},
        {{"-x"}, Command::Run, {}, false, true},
        {{"--helpme"}, Command::Run, {}, false, true},
        {{"TAMBORIX"}, Command::Run, {}, false, true},
        {{"--bogus", "--help"}, Command::Run, {}, false, true},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = parse_command_line(c.arguments);
        // An empty error is how the parser says it accepted the words; the text is streamed so
        // that an unexpected refusal explains itself.
        EXPECT_EQ(!line.error.empty(), c.refused) << line.error;
        if (c.refused) continue;
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.argument, c.argument);
        EXPECT_EQ(line.mute, c.mute);
    }
}

// The words after "--import" are gathered in files and leave argument empty, unlike the number
// after "--upcoming". A value joined with "=" becomes the first file, "-" is kept as a file, and
// "--dry-run" may stand before, among or after the files without becoming one.
TEST(CommandLineParse, TheExchangeCommands) {
    const struct {
        std::vector<std::string> arguments;
        Command command;
        std::optional<std::string> argument;
        // Rows that stop early take these defaults, and the loop compares them too: "--upcoming 7"
        // must also leave files empty and dry_run off.
        std::vector<std::string> files = {};
        bool dry_run = false;
    } cases[] = {
        {{"--upcoming"}, Command::Upcoming, {}},
        {{"--upcoming", "7"}, Command::Upcoming, "7"},
        {{"--upcoming=366"}, Command::Upcoming, "366"},
        {{"--export-ics"}, Command::ExportCalendar, {}},
        {{"--import", "a.vcf"}, Command::Import, {}, {"a.vcf"}},
        {{"--import", "a.vcf", "b.ics", "-"}, Command::Import, {}, {"a.vcf", "b.ics", "-"}},
        {{"--import=a.vcf", "b.ics"}, Command::Import, {}, {"a.vcf", "b.ics"}},
        {{"--dry-run", "--import", "a.vcf"}, Command::Import, {}, {"a.vcf"}, true},
        {{"--import", "a.vcf", "--dry-run"}, Command::Import, {}, {"a.vcf"}, true},
        {{"--import", "--dry-run", "a.vcf", "b.ics"},
         Command::Import,
         {},
         {"a.vcf", "b.ics"},
         true},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse_command_line(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.argument, c.argument);
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.dry_run, c.dry_run);
    }
    // The first row spells out its type because the loop's list takes its element type from it;
    // the bare braces after it give the compiler none.
    for (const std::vector<std::string>& refused : {std::vector<std::string>{"--export-ics", "x"},
                                                    {"--export-ics=x"},
                                                    {"--upcoming", "--export-ics"},
                                                    {"--list", "--upcoming"}}) {
        EXPECT_NE(parse_command_line(refused).error, "") << ::testing::PrintToString(refused);
    }
}

TEST(CommandLineParse, ARefusalNamesTheWrongArgumentOnOneLine) {
    for (const std::string word : {"-x", "--helpme", "TAMBORIX"}) {
        const CommandLine line = parse_command_line({word});
        EXPECT_NE(line.error.find("'" + word + "'"), std::string::npos) << line.error;
        // The error must hold no line end at all, not even a last one; whoever prints it has to
        // add that.
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
    }
}

// The forms are strings because one stored byte may need several: 0x82 is the two bytes C3 A9 in
// UTF-8, the single byte E9 in ISO-8859-1 and '?' in ASCII.
struct Form {
    unsigned char code;
    const char* utf8;
    const char* latin1;
    const char* ascii;
};

// The forms written out by hand: code page 437's glyph in UTF-8, the same
// character in ISO-8859-1 where it has one, printable ASCII as itself.
TEST(LocaleText, EachStoredByteInThreeEncodings) {
    const Form forms[] = {
        {'A', "A", "A", "A"},          {' ', " ", " ", " "},          {'~', "~", "~", "~"},
        {0x00, " ", " ", " "},         {0x07, "\u2022", "?", "?"},     // BEL: a bullet
        {0x0A, "\u25D9", "?", "?"},                                    // LF
        {0x0D, "\u266A", "?", "?"},                                    // CR
        {0x1B, "\u2190", "?", "?"},                                    // ESC: an arrow
        {0x7F, "\u2302", "?", "?"},                                    // DEL: a house
        {0x82, "\u00E9", "\xE9", "?"}, {0x9B, "\u00A2", "\xA2", "?"},  // CSI in 8 bits: a cent sign
        {0x9C, "\u00A3", "\xA3", "?"}, {0xC4, "\u2500", "?", "?"},    {0xE1, "\u00DF", "\xDF", "?"},
        {0xFF, " ", " ", " "},
    };
    const LocaleText utf8("UTF-8");
    const LocaleText latin1("ISO-8859-1");
    // The name the C library on Linux gives for the character set of the "C" locale.
    const LocaleText ascii("ANSI_X3.4-1968");
    // An encoding nobody knows must not fail: its results are held against the ASCII column below.
    const LocaleText unknown("NO-SUCH-ENCODING");
    for (const Form& f : forms) {
        // Built by count and character, since a C string would end at the stored byte 0x00 and
        // test nothing.
        const std::string stored(1, static_cast<char>(f.code));
        SCOPED_TRACE(static_cast<int>(f.code));
        EXPECT_EQ(utf8.show(stored), f.utf8);
        EXPECT_EQ(latin1.show(stored), f.latin1);
        EXPECT_EQ(ascii.show(stored), f.ascii);
        EXPECT_EQ(unknown.show(stored), f.ascii);
    }
}

// Whatever the bytes, none comes out as a control: no C0, DEL or C1 byte in
// a single-byte encoding, and only whole characters of no control in UTF-8.
TEST(LocaleText, NoByteComesOutAsAControl) {
    std::string every;
    for (int code = 0; code < 256; ++code) every += static_cast<char>(code);
    for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "CP1252"}) {
        const std::string shown = LocaleText(codeset).show(every);
        for (const char c : shown) {
            // Where char is signed, 0xE9 would be -23 and wrongly count as below 0x20.
            const auto b = static_cast<unsigned char>(c);
            EXPECT_FALSE(b < 0x20 || (b >= 0x7F && b <= 0x9F)) << codeset << ": " << int(b);
        }
    }
    // In UTF-8 the bytes 0x80 to 0x9F also occur inside harmless characters, as in the arrow E2 86
    // 90, so the text is decoded and the characters are judged instead.
    const std::string shown = LocaleText("UTF-8").show(every);
    for (std::size_t i = 0; i < shown.size();) {
        const auto lead = static_cast<unsigned char>(shown[i]);
        ASSERT_FALSE(lead < 0x20 || lead == 0x7F) << "at " << i;
        // Three bytes are the longest form expected, as code page 437's characters all lie below
        // U+10000.
        const std::size_t size = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
        // Keeps the lead byte's payload bits, to which each later byte adds six. For C2 A2, 0xC2 &
        // 0x1F is 2, and (2 << 6) | 0x22 gives 0xA2, the cent sign.
        char32_t c = size == 1 ? lead : lead & (size == 2 ? 0x1F : 0x0F);
        for (std::size_t k = 1; k < size; ++k) {
            const auto b = static_cast<unsigned char>(shown[i + k]);
            // Stops the test at a character cut short: the index one past the end reads as a zero
            // byte, which fails here before anything further is read.
            ASSERT_EQ(b & 0xC0, 0x80) << "at " << i;
            c = (c << 6) | (b & 0x3F);
        }
        EXPECT_FALSE(c >= 0x80 && c <= 0x9F) << "C1 control at " << i;
        i += size;
    }
}

// The name is filled to 32 columns and two blanks follow, so the 9 characters of ANN SMITH are
// followed by 25.
TEST(OccasionLine, TodaysMarkThenDateNameAndOccasionInColumns) {
    const LocaleText utf8("UTF-8");
    EXPECT_EQ(format_occasion_line({"ANN SMITH", "12/25", "BIRTHDAY"}, true, utf8),
              "* 12/25  ANN SMITH                         BIRTHDAY\n");
    EXPECT_EQ(format_occasion_line({"BOB", "12/03", "WEDDING"}, false, utf8),
              "  12/03  BOB                               WEDDING\n");
    // A long name pushes its occasion on; an empty one leaves no blanks at the end.
    const std::string long_name(40, 'N');
    EXPECT_EQ(format_occasion_line({BasicString(long_name), "12/03", ""}, false, utf8),
              "  12/03  " + long_name + "\n");
    // The width counts stored bytes, not the UTF-8 written: the name is 4 bytes, so 30 blanks
    // follow, although the arrow alone takes 3 bytes in the output.
    EXPECT_EQ(format_occasion_line({"\x1b[2J", "12/03", "\x9b"}, false, utf8),
              "  12/03  \u2190[2J                              \u00A2\n");
}

// One or two digits from 1 to 12 and nothing else: "012" is refused for its length although its
// value would fit, and signs and blanks are not skipped.
TEST(OccasionLine, MonthsAUserTypes) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1", 1},    {"01", 1}, {"9", 9},   {"12", 12}, {"0", {}},  {"00", {}}, {"13", {}},
        {"012", {}}, {"", {}},  {"1a", {}}, {" 1", {}}, {"-1", {}}, {"+1", {}}, {"99", {}},
    };
    for (const auto& [typed, month] : cases) EXPECT_EQ(parse_month(typed), month) << typed;
}

struct DayCase {
    const char* record_date;
    std::chrono::year_month_day today;
    bool falls_today;
};

// Years with and without 29 February, century years included: 1900 and 2100
// have none, 2000 has one.
TEST(TodaysRecords, TheDayItselfAndThe29thOn28FebruaryOfACommonYear) {
    using namespace std::chrono;
    // "0229" matches because the month is read from the first two characters and the day from the
    // last two, whatever stands between. In "02/5" the last two are "/5", which is no number.
    const DayCase cases[] = {
        {"02/28", 2027y / February / 28, true},
        {"02/29", 2027y / February / 28, true},
        {"02/29", 2028y / February / 28, false},
        {"02/29", 2028y / February / 29, true},
        {"02/28", 2028y / February / 28, true},
        {"02/29", 2027y / February / 27, false},
        {"02/29", 2100y / February / 28, true},
        {"02/29", 1900y / February / 28, true},
        {"02/29", 2000y / February / 28, false},
        {"02/29", 2024y / February / 28, false},
        // Only February's last day gains the 29th.
        {"03/29", 2027y / March / 28, false},
        {"12/25", 2026y / December / 25, true},
        {"12/24", 2026y / December / 25, false},
        // The day is the last two characters; a one-digit day is never today's.
        {"02/05", 2027y / February / 5, true},
        {"02/5", 2027y / February / 5, false},
        {"0229", 2027y / February / 28, true},
        {"02/00", 2027y / February / 28, false},
        {"02/31", 2027y / February / 28, false},
        // No digits, though their codes count to the day: 10 * 1 + ('+' - '0')
        // is 5, and 10 * (0x97 - '0') + 0 is 6 in a byte.
        {"02/1+", 2027y / February / 5, false},
        {"02/\2270", 2027y / February / 6, false},  // \227 is 0x97
    };
    for (const auto& c : cases) {
        EXPECT_EQ(falls_today(BasicString(c.record_date), c.today), c.falls_today)
            << c.record_date << " on " << int(c.today.year()) << "-" << unsigned(c.today.month())
            << "-" << unsigned(c.today.day());
    }
    // A typed day is exactly that day.
    EXPECT_FALSE(on_day(BasicString("02/29"), BasicString("02/28")));
    EXPECT_TRUE(on_day(BasicString("12/25"), BasicString("12/25")));
    EXPECT_TRUE(in_month(BasicString("12/25"), BasicString("12/25")));
    // Months are compared as text, so "1/" is not "01".
    EXPECT_FALSE(in_month(BasicString("1/05"), BasicString("01")));
    // Today's listing is of the dates that begin with its month's two digits.
    EXPECT_EQ(listed_month(ListingReference(2027y / January / 5)), BasicString("01"));
    EXPECT_EQ(listed_month(ListingReference(2026y / December / 25)), BasicString("12"));
    // A typed date gives its first two characters unchanged, with no zero put in front.
    EXPECT_EQ(listed_month(ListingReference(BasicString("3/15"))), BasicString("3/"));
    // The same record against both kinds of reference: a calendar date has a year, so 28 February
    // 2027 takes in the 29th, while the typed "02/28" has none and marks only itself.
    EXPECT_TRUE(highlighted(BasicString("02/29"), ListingReference(2027y / February / 28)));
    EXPECT_FALSE(highlighted(BasicString("02/29"), ListingReference(BasicString("02/28"))));
}

}  // namespace
}  // namespace tamborix
