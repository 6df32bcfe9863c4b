// The look ahead, the calendar export and the import as a script meets
// them: the real binary on chosen dates, its output read back whole, the
// exported calendar read by an independent reader, the occasion file byte
// by byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iconv.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

// Adds nothing to Commands. It only gives these tests a suite name of their own, and its tests
// share the pattern of writing the files, running the program and comparing output, errors, status
// and the occasion file.
class Exchange : public Commands {};

// Builds one expected line of the look ahead from a mark, the stored date, the distance in words,
// the name and the occasion. Widths are counted in bytes, so it suits plain ASCII names; a name
// with accents has to be spelled out by the test itself.
std::string upcoming_line(bool today, const char* date, const char* when, const char* name,
                          const char* occasion) {
    std::string line = today ? "* " : "  ";
    line += std::string(date) + "  ";
    // Eleven columns hold the longest distance, such as "in 365 days". The subtraction is
    // unsigned, so a longer text would wrap round and make the string constructor throw; the 32
    // columns of the name below have the same limit.
    line += when + std::string(11 - std::string(when).size(), ' ') + "  ";
    line += name + std::string(32 - std::string(name).size(), ' ') + "  ";
    return line + occasion + "\n";
}

// The records stand out of calendar order on purpose, so a listing that merely followed the file
// would fail. Two of them share 12/28 to fix the order within one day, and 02/31 is a date that no
// year has.
const std::string year_end_file =
    record_line("JAN FOURTH", "01/04", "BIRTHDAY") + record_line("ANN SMITH", "12/28", "BIRTHDAY") +
    record_line("NEW YEAR", "01/01", "PARTY") + record_line("LEAP DAY", "02/29", "BIRTHDAY") +
    record_line("PETER MILLER", "12/28", "WEDDING ANNIVERSARY") +
    record_line("THIRD", "01/03", "BIRTHDAY") + record_line("LAST WEEK", "12/27", "BIRTHDAY") +
    record_line("NO DAY", "02/31", "NONE");

// The window counts today as its first day: 7 days from 12/28 are 12/28 to 12/31 and 01/01 to
// 01/03. JAN FOURTH, 7 days ahead, is therefore just outside, and LAST WEEK on 12/27 has just gone
// by.
TEST_F(Exchange, UpcomingOnThe28thOfDecemberReachesTheThirdOfJanuary) {
    write_occasions(year_end_file);
    const Outcome outcome = run("--upcoming 7", pinned_date("2026-12-28"));
    EXPECT_EQ(outcome.status, 0);
    // The record without a real day is reported although the window comes nowhere near February,
    // and the status is still 0.
    EXPECT_EQ(
        outcome.errors,
        "tamborix: --upcoming: left out NO DAY: its date '02/31' is no day of the calendar\n");
    // Sorted by the coming date, across the turn of the year, so 01/01 follows 12/28. ANN SMITH
    // and PETER MILLER fall on the same day and keep their order in the file.
    EXPECT_EQ(outcome.output,
              upcoming_line(true, "12/28", "today", "ANN SMITH", "BIRTHDAY") +
                  upcoming_line(true, "12/28", "today", "PETER MILLER", "WEDDING ANNIVERSARY") +
                  upcoming_line(false, "01/01", "in 4 days", "NEW YEAR", "PARTY") +
                  upcoming_line(false, "01/03", "in 6 days", "THIRD", "BIRTHDAY"));
    EXPECT_EQ(occasions(), year_end_file) << "only read";
}

TEST_F(Exchange, UpcomingDaysTheDefaultAndTheLeapDay) {
    write_occasions(year_end_file);
    // The first case gives no number and must reach 01/04, 13 days after 12/22, so the default
    // window is at least 14 days. The others turn on 02/29: in 2027 it falls on 02/28 but is still
    // printed as stored, while in 2028 it is a day of its own, which a window of 2 days from 02/28
    // reaches and one of 1 day does not.
    const struct {
        const char* arguments;
        const char* day;
        std::string expected;
    } cases[] = {
        {"--upcoming", "2026-12-22",
         upcoming_line(false, "12/27", "in 5 days", "LAST WEEK", "BIRTHDAY") +
             upcoming_line(false, "12/28", "in 6 days", "ANN SMITH", "BIRTHDAY") +
             upcoming_line(false, "12/28", "in 6 days", "PETER MILLER", "WEDDING ANNIVERSARY") +
             upcoming_line(false, "01/01", "in 10 days", "NEW YEAR", "PARTY") +
             upcoming_line(false, "01/03", "in 12 days", "THIRD", "BIRTHDAY") +
             upcoming_line(false, "01/04", "in 13 days", "JAN FOURTH", "BIRTHDAY")},
        {"--upcoming=1", "2027-02-28",
         upcoming_line(true, "02/29", "today", "LEAP DAY", "BIRTHDAY")},
        {"--upcoming 2", "2028-02-28",
         upcoming_line(false, "02/29", "tomorrow", "LEAP DAY", "BIRTHDAY")},
        {"--upcoming 1", "2028-02-28", ""},
    };
    // The file is written once for all the cases, since a listing does not change it. Standard
    // error is not compared here, because NO DAY puts its line there in each run.
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments, pinned_date(c.day));
        EXPECT_EQ(outcome.status, 0) << c.arguments << " " << c.day;
        EXPECT_EQ(outcome.output, c.expected) << c.arguments << " " << c.day;
    }
}

// A record dated no day never falls, and is named on standard error in
// every window, whatever months it reaches; the other records are listed as
// without it.
TEST_F(Exchange, UpcomingNamesEachRecordDatedNoDay) {
    // Four records have no day of the calendar and two are good. "1/05" counts as no day because
    // its month lacks the leading zero, while 02/29 is a real date even in years without it.
    const std::string file =
        record_line("FEB THIRTYFIRST", "02/31", "X") + record_line("ANN", "07/01", "BIRTHDAY") +
        record_line("SHORT MONTH", "1/05", "Y") + record_line("APRIL", "04/31", "Z") +
        record_line("LEAP", "02/29", "BIRTHDAY") + record_line("ZEROS", "00/00", "W");
    write_occasions(file);
    // One line for each such record, in the order of the file, whichever window is asked for.
    const std::string named =
        "tamborix: --upcoming: left out FEB THIRTYFIRST: its date '02/31' is no day of the "
        "calendar\n"
        "tamborix: --upcoming: left out SHORT MONTH: its date '1/05' is no day of the calendar\n"
        "tamborix: --upcoming: left out APRIL: its date '04/31' is no day of the calendar\n"
        "tamborix: --upcoming: left out ZEROS: its date '00/00' is no day of the calendar\n";
    // The last case runs on the fifth of January, the very day that "1/05" seems to mean, and
    // still lists nothing: such a date is not read leniently.
    const struct {
        const char* arguments;
        const char* day;
        std::string expected;
    } cases[] = {
        {"--upcoming 3", "2027-07-01", upcoming_line(true, "07/01", "today", "ANN", "BIRTHDAY")},
        {"--upcoming 2", "2028-02-28",
         upcoming_line(false, "02/29", "tomorrow", "LEAP", "BIRTHDAY")},
        {"--upcoming 1", "2027-01-05", ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments, pinned_date(c.day));
        EXPECT_EQ(outcome.status, 0) << c.day;
        EXPECT_EQ(outcome.output, c.expected) << c.day;
        EXPECT_EQ(outcome.errors, named) << c.day;
    }
    EXPECT_EQ(occasions(), file) << "only read";
}

TEST_F(Exchange, UpcomingRefusalsMissingAndDamagedFiles) {
    // Status 2 stands for a command line that is refused, against status 1 below for a file that
    // cannot be read. The numbers 0 and 367 lie just outside the accepted range, whose upper end,
    // 366, is run after this loop.
    for (const char* arguments :
         {"--upcoming 0", "--upcoming 367", "--upcoming x", "--upcoming 3 4"}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_EQ(outcome.output, "") << arguments;
        EXPECT_TRUE(one_line(outcome.errors)) << arguments << ": " << outcome.errors;
    }
    // A missing occasion file counts as one without records: no output, status 0, and the look
    // ahead must not create the file.
    const Outcome none = run("--upcoming 366", pinned_date("2027-01-01"));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "");
    EXPECT_FALSE(file_exists(occasion_file));

    write_occasions(record_line("ANN", "01/01", "BIRTHDAY") + "\"BOB\",\"01/02\"\r\n");
    const Outcome damaged = run("--upcoming", pinned_date("2027-01-01"));
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.output, "") << "nothing half-listed";
    EXPECT_TRUE(one_line(damaged.errors)) << damaged.errors;
    // The position in the source changes with any edit to the program, so the comparison has PLACE
    // where it would stand.
    EXPECT_EQ(with_place_hidden(damaged.errors),
              "tamborix: cannot list TAMBORIX: line 2 has two fields (error 62 at PLACE)\n");
}

TEST_F(Exchange, UpcomingShowsStoredBytesSafely) {
    // The stored bytes are code page 437, where 0x81 is the letter u with diaeresis. The bytes
    // 0x1b and 0x9b could start a terminal control sequence if sent raw, so they must come out as
    // the printable characters of that code page, a left arrow and a cent sign. The literal is
    // split after \x9b because the digit 1 would otherwise be taken into the escape.
    write_occasions(record_line("M\x81LLER\x1b[2J", "03/14",
                                "\x9b"
                                "1m"));
    Environment environment = pinned_date("2027-03-14");
    // The expected text is UTF-8, so the locale is set here and not left to the machine that runs
    // the test.
    environment.emplace_back("LC_ALL", "C.UTF-8");
    const Outcome outcome = run("--upcoming 1", environment);
    // Written out by hand since upcoming_line pads by bytes. The name takes 10 columns but more
    // bytes in UTF-8, so 22 blanks fill it up to 32.
    EXPECT_EQ(outcome.output,
              "* 03/14  today        M\u00fcLLER\u2190[2J" + std::string(22, ' ') + "  \u00a21m\n");
}

// The exported calendar as the independent reader sees it.
std::vector<std::string> read_calendar(const std::string& directory, const std::string& file) {
    // The shell changes into the directory first so that the bare file name is found there, and
    // the calendar goes to the reader on its standard input. Both names are put between single
    // quotes, so neither may contain one.
    const std::string command =
        "cd '" + directory + "' && " TAMBORIX_CALENDAR_ORACLE " <'" + file + "'";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return lines;
    const std::string all = read_all(pipe);
    const int status = ::pclose(pipe);
    // The failure goes in ahead of the reader's own lines, so it takes the place of the
    // "calendar|2.0" line that the callers expect first and shows up in their messages. The number
    // is the raw status from pclose, not the exit code.
    if (status != 0) lines.push_back("reader failed with " + std::to_string(status));
    // Splits at line feeds. Text after the last line feed still becomes a line, as substr stops at
    // the end of the string, and a line feed at the very end adds no empty line.
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

// The reader puts the UID before the first bar of an event's line, so this part can be compared
// apart from the rest.
std::string uid_of(const std::string& oracle_line) {
    return oracle_line.substr(0, oracle_line.find('|'));
}

TEST_F(Exchange, TheExportedCalendarHasOneYearlyEventPerRecord) {
    // Two equal records, a date with no day, and texts holding the comma, semicolon and backslash
    // that iCalendar escapes. The literal breaks after \x90 because the E that follows is a
    // hexadecimal digit and would join the escape.
    const std::string file = record_line("ANN SMITH", "03/14", "BIRTHDAY") +
                             record_line(
                                 "M\x81LLER, REN\x90"
                                 "E",
                                 "02/29", "WEDDING; 10TH") +
                             record_line("NO DAY", "02/31", "NONE") +
                             record_line("ANN SMITH", "03/14", "BIRTHDAY") +
                             record_line("BACK\\SLASH", "12/31", "NONE");
    write_occasions(file);
    Environment environment = pinned_date("2026-12-23");
    // The calendar goes to a file in the test's directory, from where the reader takes it; only
    // errors and status are left to check on the outcome.
    const Outcome outcome = run("--export-ics", environment, ">calendar.ics");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(one_line(outcome.errors)) << outcome.errors;
    EXPECT_NE(outcome.errors.find("NO DAY"), std::string::npos) << outcome.errors;
    EXPECT_EQ(occasions(), file) << "only read";

    const std::vector<std::string> events = read_calendar(m_directory.path(), "calendar.ics");
    // One line for the calendar itself and four events: five records less NO DAY, which is only
    // named on standard error.
    ASSERT_EQ(events.size(), 5u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "calendar|2.0");
    // Drops the UID but keeps the bar after it, so that events can be compared by content alone.
    const auto rest = [](const std::string& line) { return line.substr(line.find('|')); };
    EXPECT_EQ(rest(events[1]),
              "|date|YEARLY|ANN SMITH|BIRTHDAY|ANN SMITH: BIRTHDAY|2027-03-14|2028-03-14");
    // The last two fields are the event's days in 2027 and 2028. A record of 02/29 must fall on
    // 02/28 in the first and on 02/29 in the second, and not vanish or slip into March.
    EXPECT_EQ(rest(events[2]),
              "|date|YEARLY|M\u00fcLLER, REN\u00c9E|WEDDING; 10TH|M\u00fcLLER, REN\u00c9E: "
              "WEDDING; 10TH|2027-02-28|2028-02-29");
    EXPECT_EQ(rest(events[3]), rest(events[1]));
    // The occasion NONE is left out of the title, which is then the bare name, where the others
    // read "name: occasion".
    EXPECT_EQ(rest(events[4]), "|date|YEARLY|BACK\\SLASH|NONE|BACK\\SLASH|2027-12-31|2028-12-31");
    // Calendar programs take events with one UID for the same event, so two equal records must not
    // share theirs.
    EXPECT_NE(uid_of(events[1]), uid_of(events[3])) << "each event its own UID";

    // The same records give the same UIDs on another day, in another order.
    write_occasions(record_line("BACK\\SLASH", "12/31", "NONE") +
                    record_line("ANN SMITH", "03/14", "BIRTHDAY"));
    ASSERT_EQ(run("--export-ics", pinned_date("2027-06-01"), ">again.ics").status, 0);
    const std::vector<std::string> again = read_calendar(m_directory.path(), "again.ics");
    ASSERT_EQ(again.size(), 3u) << ::testing::PrintToString(again);
    // The UID has to come from the record and not from its position or the day of the export, or a
    // second export would appear as new events. The single ANN SMITH gets the UID that the first
    // of the two equal records had.
    EXPECT_EQ(uid_of(again[1]), uid_of(events[4]));
    EXPECT_EQ(uid_of(again[2]), uid_of(events[1]));
}

// Code page 437 as glibc's iconv reads it, for the bytes it reads as the
// screen shows them.
std::string utf8_by_iconv(const std::string& cp437) {
    iconv_t to_utf8 = ::iconv_open("UTF-8", "CP437");
    // Four bytes of room for each byte read are more than enough, as the characters of code page
    // 437 need at most three in UTF-8. The input is copied because iconv wants a pointer it may
    // move through writable text.
    std::string in = cp437, out(4 * cp437.size(), '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t from_left = in.size(), to_left = out.size();
    const std::size_t done = ::iconv(to_utf8, &from, &from_left, &to, &to_left);
    ::iconv_close(to_utf8);
    // iconv reports failure as -1 turned into an unsigned size. The text returned then matches
    // none of the names, so the comparison fails visibly.
    if (done == static_cast<std::size_t>(-1)) return "iconv failed";
    // iconv counts to_left down as it writes, so the difference is the length really used.
    out.resize(out.size() - to_left);
    return out;
}

// Names near and past the fold width, of letters, the escaped characters,
// the fold points and bytes of two and three UTF-8 bytes, read back whole.
TEST_F(Exchange, LongNamesOfEveryKindOfByteReadBackWhole) {
    // A fixed seed and plain remainders, not a library distribution, give the same names on every
    // run and platform, so a failure can be repeated.
    std::mt19937 random(20261225);
    // No backslash: this reader unescapes X- values in its own way (an
    // escaped backslash before a semicolon comes back as a semicolon); the
    // bytes against libical's and the program's own reader cover it.
    std::string pool = "ABCXYZ ,;:'";
    // Bytes below 0x20 stay out of the pool: iconv reads them as control characters, while the
    // program shows them as the glyphs of the screen, as with \x01 further down.
    for (int b = 0x80; b < 0xff; ++b) pool.push_back(static_cast<char>(b));
    std::string file;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        // Odd turns give 55 to 94 bytes, around the 75 octets at which iCalendar lines are folded;
        // even turns give 150 to 249 bytes, which need several folds.
        const std::size_t length = i % 2 ? 55 + random() % 40 : 150 + random() % 100;
        // The Q at both ends keeps a name from starting or ending with a blank. The loop stops one
        // short of the length to leave room for the closing one.
        std::string name = "Q";
        while (name.size() + 1 < length) name.push_back(pool[random() % pool.size()]);
        name.push_back('Q');
        names.push_back(name);
        char date[6];
        // Days run only from 1 to 28, so each date exists in its month and no record is left out
        // of the export. The five characters and the closing zero just fill the buffer.
        std::snprintf(date, sizeof date, "%02d/%02d", 1 + i % 12, 1 + i % 28);
        file += record_line(name, date, "NONE");
    }
    write_occasions(file);
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    const std::vector<std::string> events = read_calendar(m_directory.path(), "calendar.ics");
    // The events come in the order of the records after the one line for the calendar, which is
    // why the loop reads events[i + 1].
    ASSERT_EQ(events.size(), names.size() + 1) << ::testing::PrintToString(events);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& event = events[i + 1];
        // The name starts right after "|YEARLY|", which is 8 characters long, and ends at the next
        // bar. No name can contain a bar, since the pool has none.
        const std::size_t name_at = event.find("|YEARLY|") + 8;
        EXPECT_EQ(event.substr(name_at, event.find('|', name_at) - name_at),
                  utf8_by_iconv(names[i]))
            << i;
    }
}

// No occasion file is written here. The export must still give a well-formed calendar, just
// without events, and must not create the file.
TEST_F(Exchange, ExportingNothingIsAnEmptyCalendar) {
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    EXPECT_EQ(read_calendar(m_directory.path(), "calendar.ics"),
              (std::vector<std::string>{"calendar|2.0"}));
    EXPECT_FALSE(file_exists(occasion_file));
}

TEST_F(Exchange, ADamagedFileExportsNoHalfCalendar) {
    // Events enough for several blocks of output before the damage.
    std::string file;
    for (int i = 0; i < 1000; ++i) file += record_line("ANN " + std::to_string(i), "03/14", "NONE");
    write_occasions(file + "\"BOB\",\"01/02\"\r\n");
    const Outcome damaged = run("--export-ics");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.output, "") << "nothing half-written";
    EXPECT_TRUE(one_line(damaged.errors)) << damaged.errors;
    EXPECT_EQ(with_place_hidden(damaged.errors),
              "tamborix: cannot export TAMBORIX: line 1001 has two fields (error 62 at PLACE)\n");
}

// A contact file as an address book exports it: several cards, folded
// lines, CR LF, a byte-order mark, grouped properties, version 2.1 and 4.0.
const std::string three_contacts =
    "\xef\xbb\xbf"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Smith;Ann;;;\r\n"
    "FN:Ann Smith\r\n"
    "item1.BDAY;VALUE=date:1980-03-14\r\n"
    "item1.X-ABLabel:birthday\r\n"
    "TEL;TYPE=CELL:+1 555 0100\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "FN:Ren\xc3\xa9"
    "e M\xc3\xbc\r\n"
    " ller\r\n"
    "BDAY:--1228\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gray;Lucy;;;\r\n"
    "FN:Lucy Gray\r\n"
    "TEL;HOME;VOICE:555 0101\r\n"
    "END:VCARD\r\n";

const std::string ann_line = record_line("Ann Smith", "03/14", "BIRTHDAY");
// The record that the second card gives: code page 437 has the accented e at 0x82 and the accented
// u at 0x81. The folded line of the card is joined again, and the birthday without a year is
// enough.
const std::string renee_line = record_line(
    "Ren\x82"
    "e M\x81ller",
    "12/28", "BIRTHDAY");

TEST_F(Exchange, ImportingThreeContactsAddsTwoAndSaysWhyNotTheThird) {
    write_file("contacts.vcf", three_contacts);
    const std::string before = record_line("PETER", "01/02", "WEDDING");
    write_occasions(before);
    // Entries that are added get no line of their own, only a place in the count. The skipped card
    // is named by its BEGIN line: the first card has 8 lines and the second 6, the folded one
    // counted as two, so the third starts at 15.
    const Outcome first = run("--import contacts.vcf");
    EXPECT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(first.errors, "");
    EXPECT_EQ(first.output,
              "contacts.vcf:15: skipped Lucy Gray: no date\n"
              "added 2, already there 0, skipped 1: no date\n");
    EXPECT_EQ(occasions(), before + ann_line + renee_line);

    // The same import again finds both records in place. Each is now named with the record it
    // matched, and the file must keep its bytes.
    const Outcome again = run("--import contacts.vcf");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output,
              "contacts.vcf:1: already there Ann Smith: Ann Smith 03/14 BIRTHDAY\n"
              "contacts.vcf:9: already there Ren\u00e9e M\u00fcller: Ren\u00e9e M\u00fcller 12/28 "
              "BIRTHDAY\n"
              "contacts.vcf:15: skipped Lucy Gray: no date\n"
              "added 0, already there 2, skipped 1: no date\n");
    EXPECT_EQ(occasions(), before + ann_line + renee_line) << "nothing added twice";
    EXPECT_FALSE(file_exists(temporary_file));
}

TEST_F(Exchange, ADryRunShowsWhatItWouldAddAndWritesNothing) {
    write_file("contacts.vcf", three_contacts);
    // Ann is already in the file and Lucy has no date, so only the second card is left to be shown
    // as an addition.
    write_occasions(ann_line);
    Environment environment{{"LC_ALL", "C.UTF-8"}};
    const Outcome outcome = run("--import --dry-run contacts.vcf", environment);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    // The addition is laid out like a line of the look ahead without the distance: date, then the
    // name filled up to 32 columns. The name has 12 characters, hence 32 - 12 blanks.
    EXPECT_EQ(outcome.output,
              "contacts.vcf:1: already there Ann Smith: Ann Smith 03/14 BIRTHDAY\n"
              "contacts.vcf:15: skipped Lucy Gray: no date\n"
              "  12/28  Ren\u00e9e M\u00fcller" +
                  std::string(32 - 12, ' ') +
                  "  BIRTHDAY\n"
                  "would add 1, already there 1, skipped 1: no date\n");
    EXPECT_EQ(occasions(), ann_line);
    // The two options must work in either order; were --dry-run missed here, the import would add
    // a record.
    const Outcome nothing_yet = run("--dry-run --import contacts.vcf");
    EXPECT_EQ(nothing_yet.status, 0);
    EXPECT_EQ(occasions(), ann_line);
}

TEST_F(Exchange, ReasonsForSkippingAndTheirCount) {
    // These cards have bare line feeds as line ends, which the import accepts as well. The third
    // has an N property with nothing in its fields, so there is a date but no name.
    write_file("cards.vcf",
               "BEGIN:VCARD\nVERSION:4.0\nFN:Text Day\nBDAY;VALUE=text:circa 1800\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:No Day\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nBDAY:19900101\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:Also No Day\nEND:VCARD\n");
    const Outcome outcome = run("--import cards.vcf");
    EXPECT_EQ(outcome.status, 0);
    // A date given as text is reported at its own BDAY line, 4, and the other cards at their BEGIN
    // lines, 6, 10 and 15. The last line groups equal reasons, so the two cards without a date
    // make "2 no date".
    EXPECT_EQ(outcome.output,
              "cards.vcf:4: skipped Text Day: BDAY given as text\n"
              "cards.vcf:6: skipped No Day: no date\n"
              "cards.vcf:10: skipped: no name\n"
              "cards.vcf:15: skipped Also No Day: no date\n"
              "added 0, already there 0, skipped 4: 1 BDAY given as text, 2 no date, 1 no name\n");
    EXPECT_FALSE(file_exists(occasion_file)) << "nothing to add makes no file";
}

TEST_F(Exchange, AFileThatCannotBeReadAddsNothingFromAnyFile) {
    write_file("good.vcf", three_contacts);
    write_file("broken.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\n");
    write_file("notes.txt", "shopping list\n");
    write_occasions(ann_line);
    // In each case the good file comes first and would give a new record, so the checks would
    // catch a program that wrote file by file. All input has to be read before anything is stored.
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--import good.vcf broken.vcf", "broken.vcf:1: the card has no END:VCARD"},
        {"--import good.vcf notes.txt", "notes.txt: neither contact cards"},
        {"--import good.vcf missing.vcf", "cannot read missing.vcf"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.arguments;
        EXPECT_EQ(outcome.output, "") << c.arguments;
        // The one line must name the file at fault and also say that nothing was added, since the
        // user gave a good file too.
        EXPECT_TRUE(one_line(outcome.errors)) << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos) << outcome.errors;
        EXPECT_NE(outcome.errors.find("nothing was added"), std::string::npos) << outcome.errors;
        EXPECT_EQ(occasions(), ann_line) << c.arguments;
    }
    // Now the occasion file itself is damaged. The import must refuse to append and leave the
    // bytes, damaged line included, as they were.
    write_occasions(ann_line + "\"BOB\",\"02/05\"\r\n");
    const Outcome damaged = run("--import good.vcf");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(one_line(damaged.errors)) << damaged.errors;
    EXPECT_EQ(with_place_hidden(damaged.errors),
              "tamborix: cannot add to TAMBORIX: line 2 has two fields (error 62 at PLACE)\n");
    EXPECT_EQ(occasions(), ann_line + "\"BOB\",\"02/05\"\r\n");
}

TEST_F(Exchange, CalendarsAndStandardInput) {
    write_file("holidays.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
               "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Grandma's 90th birthday party\r\n"
               "DTSTART;VALUE=DATE:20270704\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Dentist\r\nDTSTART:20270105T090000Z\r\n"
               "END:VEVENT\r\nEND:VCALENDAR\r\n");
    // A dash stands for standard input, which the messages then call "standard input" in place of
    // a file name.
    const Outcome outcome = run("--import -", {}, "<holidays.ics");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output,
              "standard input:10: skipped Dentist: a single event\n"
              "added 1, already there 0, skipped 1: a single event\n");
    // The word birthday inside a title does not make it one: the whole title becomes the name and
    // the occasion is NONE.
    EXPECT_EQ(occasions(), record_line("Grandma's 90th birthday party", "07/04", "NONE"));
}

TEST_F(Exchange, FromACalendarOnlyWhatRecursEveryYearOnOneDay) {
    // Builds an all-day event. With an empty rule the RRULE line is left out, so that event has 5
    // lines and not 6, which the line numbers expected below depend on.
    const auto event = [](const char* summary, const char* start, const char* rule) {
        return "BEGIN:VEVENT\r\nUID:" + std::string(summary) + "\r\nSUMMARY:" + summary +
               "\r\nDTSTART;VALUE=DATE:" + start + "\r\n" +
               (*rule ? "RRULE:" + std::string(rule) + "\r\n" : "") + "END:VEVENT\r\n";
    };
    // The first five events are refused, each for its own reason; ten yearly dues from 2010, for
    // example, end in 2019. The last three give records: a title is split at ": " into name and
    // occasion, and the last day of February, with a start on the 29th, is stored as 02/29.
    write_file("family.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" +
                   event("Thanksgiving", "20261126", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH") +
                   event("Reunion", "20240810", "FREQ=YEARLY;INTERVAL=2") +
                   event("Trip to Rome", "20270412", "") +
                   event("Rent", "20260101", "FREQ=MONTHLY") +
                   event("Old club: DUES", "20100301", "FREQ=YEARLY;COUNT=10") +
                   event("Mum: BIRTHDAY", "19500612", "FREQ=YEARLY") +
                   event("Leap Day", "20000229", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1") +
                   event("Last one: PARTY", "20190315", "FREQ=YEARLY;UNTIL=20270315") +
                   "END:VCALENDAR\r\n");
    const std::string skipped =
        "family.ics:4: skipped Thanksgiving: yearly on a weekday\n"
        "family.ics:10: skipped Reunion: every 2 years\n"
        "family.ics:16: skipped Trip to Rome: a single event\n"
        "family.ics:21: skipped Rent: not yearly\n"
        "family.ics:27: skipped Old club: DUES: ended in 2019\n";
    // In the summary the reasons stand in the order in which they first came up.
    const std::string reasons =
        "1 yearly on a weekday, 1 every 2 years, 1 a single event, 1 not yearly, 1 ended in 2019";
    const std::string mum = record_line("Mum", "06/12", "BIRTHDAY");
    const std::string leap_day = record_line("Leap Day", "02/29", "NONE");
    // An event with an UNTIL date is still taken on that very day and counts as ended from the
    // next day on. Only the pinned day differs between the two runs.
    const struct {
        const char* day;  // the last one's last day, and the day after
        std::string answer;
        std::string added;
    } cases[] = {
        {"2027-03-15", skipped + "added 3, already there 0, skipped 5: " + reasons + "\n",
         mum + leap_day + record_line("Last one", "03/15", "PARTY")},
        {"2027-03-16",
         skipped + "family.ics:45: skipped Last one: PARTY: ended in 2027\n" +
             "added 2, already there 0, skipped 6: " + reasons + ", 1 ended in 2027\n",
         mum + leap_day},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run("--import family.ics", pinned_date(c.day));
        EXPECT_EQ(outcome.status, 0) << c.day;
        EXPECT_EQ(outcome.output, c.answer) << c.day;
        EXPECT_EQ(occasions(), c.added) << c.day;
        // The next case has to start without an occasion file, or its events would count as
        // already there.
        ASSERT_EQ(::unlink(m_directory.file(occasion_file).c_str()), 0);
    }
}

TEST_F(Exchange, AnExportedCalendarImportedBackAddsNothing) {
    // The byte \x01 is shown as a smiling face, so it leaves as that character and has to come
    // back as the same byte. NO DAY is not exported, which leaves four events.
    const std::string file = record_line("ANN SMITH", "03/14", "BIRTHDAY") +
                             record_line(
                                 "M\x81LLER, REN\x90"
                                 "E",
                                 "02/29", "WEDDING; 10TH") +
                             record_line("BACK\\SLASH \x01", "12/31", "NONE") +
                             record_line("ANN SMITH", "03/14", "BIRTHDAY") +
                             record_line("NO DAY", "02/31", "NONE");
    write_occasions(file);
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    const Outcome outcome = run("--import calendar.ics");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    // Each event is compared with the file, so both copies of ANN SMITH are already there and none
    // is "repeated". That word is for entries of the import that give one new record.
    EXPECT_EQ(outcome.output,
              "calendar.ics:5: already there ANN SMITH: ANN SMITH 03/14 BIRTHDAY\n"
              "calendar.ics:15: already there M\u00fcLLER, REN\u00c9E: M\u00fcLLER, REN\u00c9E "
              "02/29 WEDDING; 10TH\n"
              "calendar.ics:25: already there BACK\\SLASH \u263a: BACK\\SLASH \u263a 12/31 NONE\n"
              "calendar.ics:35: already there ANN SMITH: ANN SMITH 03/14 BIRTHDAY\n"
              "added 0, already there 4, skipped 0\n");
    EXPECT_EQ(occasions(), file);

    // Into an empty directory it gives the same records, each once, and
    // names the events that give one record.
    ASSERT_EQ(::unlink(m_directory.file(occasion_file).c_str()), 0);
    // With no file to match, the first and the fourth event give the same new record. It is stored
    // once, at the place of the first, and the pair is named on standard error.
    const Outcome empty = run("--import calendar.ics");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.output, "added 3, already there 0, skipped 0, repeated 1\n");
    EXPECT_EQ(empty.errors,
              "tamborix: --import: calendar.ics:5 (ANN SMITH) and calendar.ics:35 (ANN SMITH) "
              "give the same record, added once: ANN SMITH 03/14 BIRTHDAY\n");
    // The duplicate and NO DAY do not return, so a round trip gives the distinct, exportable
    // records and not the old file byte for byte.
    EXPECT_EQ(occasions(), record_line("ANN SMITH", "03/14", "BIRTHDAY") +
                               record_line("M\x81LLER, REN\x90"
                                           "E",
                                           "02/29", "WEDDING; 10TH") +
                               record_line("BACK\\SLASH \x01", "12/31", "NONE"));
}

TEST_F(Exchange, EntriesOfDifferentFilesGivingOneRecordAreBothNamed) {
    // Two spellings of one entry: blanks around a name are dropped, and a birthday with or without
    // its year gives the same month and day.
    write_file("cards.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:  Ann Smith \r\nBDAY:--0314\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Gray\r\nBDAY:1970-05-01\r\nEND:VCARD\r\n");
    write_file("party.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
               "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Ann Smith: BIRTHDAY\r\n"
               "DTSTART;VALUE=DATE:19800314\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:2\r\nSUMMARY:Bob Gray\r\n"
               "DTSTART;VALUE=DATE:19700501\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    const Outcome outcome = run("--import cards.vcf party.ics");
    EXPECT_EQ(outcome.status, 0);
    // The count is of entries beyond the first of each record: two more for Ann and one more for
    // Bob.
    EXPECT_EQ(outcome.output, "added 2, already there 0, skipped 0, repeated 3\n");
    // The calendar's plain "Bob Gray" has no occasion in its title, yet counts as the same record
    // as the birthday from the card, whose occasion is kept.
    EXPECT_EQ(outcome.errors,
              "tamborix: --import: cards.vcf:1 (Ann Smith), cards.vcf:6 (Ann Smith) and "
              "party.ics:4 (Ann Smith: BIRTHDAY) give the same record, added once: Ann Smith "
              "03/14 BIRTHDAY\n"
              "tamborix: --import: cards.vcf:11 (Bob Gray) and party.ics:10 (Bob Gray) give the "
              "same record, added once: Bob Gray 05/01 BIRTHDAY\n");
    EXPECT_EQ(occasions(), record_line("Ann Smith", "03/14", "BIRTHDAY") +
                               record_line("Bob Gray", "05/01", "BIRTHDAY"));
}

TEST_F(Exchange, TwoNamesThatAreStoredAlikeAreBothNamed) {
    // Composed and decomposed accents, as address books write them.
    write_file("cards.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ren\u00e9e M\u00fcller\r\nBDAY:1980-12-28\r\n"
               "END:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rene\u0301e Mu\u0308ller\r\nBDAY:1981-12-28\r\n"
               "END:VCARD\r\n");
    // Each named as its card writes it.
    const std::string named =
        "tamborix: --import: cards.vcf:1 (Ren\u00e9e M\u00fcller) and "
        "cards.vcf:6 (Rene\u0301e Mu\u0308ller) give the same record, added "
        "once: Ren\u00e9e M\u00fcller 12/28 BIRTHDAY\n";
    const Environment utf8{{"LC_ALL", "C.UTF-8"}};
    const Outcome dry = run("--import --dry-run cards.vcf", utf8);
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.errors, named);
    // Only the end is compared, because a dry run first lists the record it would add.
    EXPECT_TRUE(dry.output.ends_with("would add 1, already there 0, skipped 0, repeated 1\n"))
        << dry.output;
    const Outcome outcome = run("--import cards.vcf", utf8);
    EXPECT_EQ(outcome.errors, named);
    EXPECT_EQ(outcome.output, "added 1, already there 0, skipped 0, repeated 1\n");
    EXPECT_EQ(occasions(), renee_line);
}

// A record of the file that stands otherwise than the entry screen would
// store it (blanks around a field, a quote in a line without quotes) is the
// same occasion when it would be stored alike: already there, in a dry run
// and in the import itself.
TEST_F(Exchange, FileRecordsAreComparedAsTheyWouldBeEntered) {
    // The first record has blanks inside its quotes; the second has no enclosing quotes but a
    // quote mark within the name, which would be stored as an apostrophe.
    const std::string file =
        record_line("  Ann Smith ", "03/14", "BIRTHDAY") + "Bob \"B\" Jones,05/01,BIRTHDAY\r\n";
    write_occasions(file);
    write_file("contacts.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob 'B' Jones\r\nBDAY:1970-05-01\r\n"
               "END:VCARD\r\n"
               // Stored otherwise: a new occasion.
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smyth\r\nBDAY:1980-03-14\r\nEND:VCARD\r\n");
    // The message shows the record as it stands in the file, with its blanks and quote marks, and
    // not in the form used for the comparison.
    const std::string there =
        "contacts.vcf:1: already there Ann Smith:   Ann Smith  03/14 BIRTHDAY\n"
        "contacts.vcf:6: already there Bob 'B' Jones: Bob \"B\" Jones 05/01 BIRTHDAY\n";
    const Outcome dry = run("--import --dry-run contacts.vcf");
    EXPECT_EQ(dry.status, 0) << dry.errors;
    EXPECT_TRUE(dry.output.starts_with(there)) << dry.output;
    EXPECT_TRUE(dry.output.ends_with("would add 1, already there 2, skipped 0\n")) << dry.output;
    EXPECT_EQ(occasions(), file);
    const Outcome outcome = run("--import contacts.vcf");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, there + "added 1, already there 2, skipped 0\n");
    // The old records keep their own spelling; the import only appends and does not tidy what it
    // matched.
    EXPECT_EQ(occasions(), file + record_line("Ann Smyth", "03/14", "BIRTHDAY"));
}

// A thousand contacts; the lines they give, in their order.
std::pair<std::string, std::string> thousand_contacts() {
    // Returns the cards and the record lines they should become, built side by side so that both
    // have the same order.
    std::string cards, lines;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "Contact " + std::to_string(i);
        char day[6];
        std::snprintf(day, sizeof day, "%02d/%02d", i % 12 + 1, i % 28 + 1);
        // The card wants the date without a slash, so month and day are cut out of "MM/DD" at 0
        // and 3: "03/14" becomes 19700314. Days stop at 28, so no card is skipped for its date.
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nBDAY:1970" +
                 std::string(day, 2) + std::string(day + 3, 2) + "\r\nEND:VCARD\r\n";
        lines += record_line(name, day, "BIRTHDAY");
    }
    return {cards, lines};
}

// The program importing, killed after a delay; false when it ended first.
bool killed_during_import(const std::string& directory, std::chrono::microseconds delay) {
    // Started by fork and exec and not through run, since the test needs the process number of the
    // program itself to kill it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves by _exit so that it neither flushes output buffered by the test program
        // nor runs its exit handlers. The directory matters because contacts.vcf is given without
        // a path.
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(TAMBORIX_PROGRAM, TAMBORIX_PROGRAM, "--import", "contacts.vcf", nullptr);
        ::_exit(127);
    }
    std::this_thread::sleep_for(delay);
    // This succeeds even when the program has ended, as long as nobody has waited for it, so on
    // its own it does not show that the kill came in time.
    const bool running = ::kill(pid, SIGKILL) == 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The wait status decides whether the signal ended the program. Waiting also makes sure that
    // the process is gone before the caller looks at the file.
    return running && WIFSIGNALED(status);
}

TEST_F(Exchange, AnImportKilledAtAnyMomentLeavesTheOldFileOrAllOfIt) {
    const auto [cards, lines] = thousand_contacts();
    write_file("contacts.vcf", cards);
    const std::string before = record_line("ANN", "03/14", "NONE");
    // One import to its end, timed, gives the whole new file.
    write_occasions(before);
    // The time of a whole run sets the scale for the delays, so the kills fit a slow machine as
    // well as a fast one.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run("--import contacts.vcf").output, "added 1000, already there 0, skipped 0\n");
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(occasions(), before + lines);

    // Kills spread over that time and a little beyond it. A kill part-way
    // through the append can leave part of the lines, with the redo record
    // of them all beside the file; the next open puts them all in. So the
    // file is read back after a listing has opened it, as the user meets it
    // (a scratch file the kill cut short may stay: it is no redo record).
    int old_kept = 0, all_added = 0;
    // Delays go from 0 to 39/32 of the measured time. If a run takes 32 ms, the kills come 1 ms
    // apart and the last after 39 ms, when the import has probably ended.
    for (int i = 0; i < 40; ++i) {
        write_occasions(before);
        const bool killed = killed_during_import(m_directory.path(), took * i / 32);
        // This has to come before the file is read: opening it for the listing completes an append
        // that was cut short.
        ASSERT_EQ(run("--list 03").status, 0);
        const std::string after = occasions();
        // Either outcome is right at any delay, because a kill may come before the append starts
        // or after it can be redone. Anything between the two fails at once.
        if (after == before) {
            ++old_kept;
        } else {
            ASSERT_EQ(after, before + lines)
                << "killed " << killed << " after " << (took * i / 32).count()
                << " us: neither the old file nor the whole new one";
            ++all_added;
        }
    }
    // The split depends on timing, so it is only recorded in the test report and not checked.
    RecordProperty("old_file_kept", old_kept);
    RecordProperty("all_added", all_added);
    // A new file a kill left behind is no obstacle to the next import.
    write_occasions(before);
    // Runs after the last of the kills without cleaning the directory, apart from the occasion
    // file, so leftovers are met as they are.
    EXPECT_EQ(run("--import contacts.vcf").output, "added 1000, already there 0, skipped 0\n");
    EXPECT_EQ(occasions(), before + lines);
}

}  // namespace
}  // namespace tamborix::app_test
