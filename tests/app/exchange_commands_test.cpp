// The look ahead, the calendar export and the import as a script meets
// them: the real binary on chosen dates, its output read back whole, the
// exported calendar read by an independent reader, the occasion file byte
// by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

class Exchange : public Commands {};

std::string upcoming_line(bool today, const char* date, const char* when, const char* name,
                          const char* occasion) {
    std::string line = today ? "* " : "  ";
    line += std::string(date) + "  ";
    line += when + std::string(11 - std::string(when).size(), ' ') + "  ";
    line += name + std::string(32 - std::string(name).size(), ' ') + "  ";
    return line + occasion + "\n";
}

const std::string year_end_file =
    record_line("JAN FOURTH", "01/04", "BIRTHDAY") + record_line("ANN SMITH", "12/28", "BIRTHDAY") +
    record_line("NEW YEAR", "01/01", "PARTY") + record_line("LEAP DAY", "02/29", "BIRTHDAY") +
    record_line("PETER MILLER", "12/28", "WEDDING ANNIVERSARY") +
    record_line("THIRD", "01/03", "BIRTHDAY") + record_line("LAST WEEK", "12/27", "BIRTHDAY") +
    record_line("NO DAY", "02/31", "NONE");

TEST_F(Exchange, UpcomingOnThe28thOfDecemberReachesTheThirdOfJanuary) {
    write_occasions(year_end_file);
    const Outcome outcome = run("--upcoming 7", pinned_date("2026-12-28"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.output,
              upcoming_line(true, "12/28", "today", "ANN SMITH", "BIRTHDAY") +
                  upcoming_line(true, "12/28", "today", "PETER MILLER", "WEDDING ANNIVERSARY") +
                  upcoming_line(false, "01/01", "in 4 days", "NEW YEAR", "PARTY") +
                  upcoming_line(false, "01/03", "in 6 days", "THIRD", "BIRTHDAY"));
    EXPECT_EQ(occasions(), year_end_file) << "only read";
}

TEST_F(Exchange, UpcomingDaysTheDefaultAndTheLeapDay) {
    write_occasions(year_end_file);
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
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments, pinned_date(c.day));
        EXPECT_EQ(outcome.status, 0) << c.arguments << " " << c.day;
        EXPECT_EQ(outcome.output, c.expected) << c.arguments << " " << c.day;
    }
}

TEST_F(Exchange, UpcomingRefusalsMissingAndDamagedFiles) {
    for (const char* arguments :
         {"--upcoming 0", "--upcoming 367", "--upcoming x", "--upcoming 3 4"}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_EQ(outcome.output, "") << arguments;
        EXPECT_TRUE(one_line(outcome.errors)) << arguments << ": " << outcome.errors;
    }
    const Outcome none = run("--upcoming 366", pinned_date("2027-01-01"));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "");
    EXPECT_FALSE(file_exists(occasion_file));

    write_occasions(record_line("ANN", "01/01", "BIRTHDAY") + "\"BOB\",\"01/02\"\r\n");
    const Outcome damaged = run("--upcoming", pinned_date("2027-01-01"));
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.output, "") << "nothing half-listed";
    EXPECT_TRUE(one_line(damaged.errors)) << damaged.errors;
    EXPECT_NE(damaged.errors.find("Error 62"), std::string::npos) << damaged.errors;
}

TEST_F(Exchange, UpcomingShowsStoredBytesSafely) {
    write_occasions(record_line("M\x81LLER\x1b[2J", "03/14",
                                "\x9b"
                                "1m"));
    Environment environment = pinned_date("2027-03-14");
    environment.emplace_back("LC_ALL", "C.UTF-8");
    const Outcome outcome = run("--upcoming 1", environment);
    EXPECT_EQ(outcome.output,
              "* 03/14  today        M\u00fcLLER\u2190[2J" + std::string(22, ' ') + "  \u00a21m\n");
}

// The exported calendar as the independent reader sees it.
std::vector<std::string> read_calendar(const std::string& directory, const std::string& file) {
    const std::string command =
        "cd '" + directory + "' && " TAMBORIX_CALENDAR_ORACLE " <'" + file + "'";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string all;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        all.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    if (status != 0) lines.push_back("reader failed with " + std::to_string(status));
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

std::string uid_of(const std::string& oracle_line) {
    return oracle_line.substr(0, oracle_line.find('|'));
}

TEST_F(Exchange, TheExportedCalendarHasOneYearlyEventPerRecord) {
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
    const Outcome outcome = run("--export-ics", environment, ">calendar.ics");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(one_line(outcome.errors)) << outcome.errors;
    EXPECT_NE(outcome.errors.find("NO DAY"), std::string::npos) << outcome.errors;
    EXPECT_EQ(occasions(), file) << "only read";

    const std::vector<std::string> events = read_calendar(m_directory.path(), "calendar.ics");
    ASSERT_EQ(events.size(), 5u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "calendar|2.0");
    const auto rest = [](const std::string& line) { return line.substr(line.find('|')); };
    EXPECT_EQ(rest(events[1]),
              "|date|YEARLY|ANN SMITH|BIRTHDAY|ANN SMITH: BIRTHDAY|2027-03-14|2028-03-14");
    EXPECT_EQ(rest(events[2]),
              "|date|YEARLY|M\u00fcLLER, REN\u00c9E|WEDDING; 10TH|M\u00fcLLER, REN\u00c9E: "
              "WEDDING; 10TH|2027-02-28|2028-02-29");
    EXPECT_EQ(rest(events[3]), rest(events[1]));
    EXPECT_EQ(rest(events[4]), "|date|YEARLY|BACK\\SLASH|NONE|BACK\\SLASH|2027-12-31|2028-12-31");
    EXPECT_NE(uid_of(events[1]), uid_of(events[3])) << "each event its own UID";

    // The same records give the same UIDs on another day, in another order.
    write_occasions(record_line("BACK\\SLASH", "12/31", "NONE") +
                    record_line("ANN SMITH", "03/14", "BIRTHDAY"));
    ASSERT_EQ(run("--export-ics", pinned_date("2027-06-01"), ">again.ics").status, 0);
    const std::vector<std::string> again = read_calendar(m_directory.path(), "again.ics");
    ASSERT_EQ(again.size(), 3u) << ::testing::PrintToString(again);
    EXPECT_EQ(uid_of(again[1]), uid_of(events[4]));
    EXPECT_EQ(uid_of(again[2]), uid_of(events[1]));
}

TEST_F(Exchange, ExportingNothingIsAnEmptyCalendar) {
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    EXPECT_EQ(read_calendar(m_directory.path(), "calendar.ics"),
              (std::vector<std::string>{"calendar|2.0"}));
    EXPECT_FALSE(file_exists(occasion_file));
}

}  // namespace
}  // namespace tamborix::app_test
