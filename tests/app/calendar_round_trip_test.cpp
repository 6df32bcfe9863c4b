// The exported calendar after other calendars have read and rewritten it:
// imported back, it adds nothing. khal and calcurse, as Debian ships them,
// take the export in and give it out again, each with its own private
// configuration and data under the test's directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

class RoundTrip : public Commands {
  protected:
    // A shell command run in the test's directory; its exit status.
    int shell(const std::string& command) const {
        const std::string line = "cd '" + m_directory.path() + "' && (" + command + ") >>'" +
                                 m_directory.file("clients.log") + "' 2>&1";
        const int raw = std::system(line.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    bool installed(const std::string& client) const { return shell("command -v " + client) == 0; }
    // The import of `file`, which must find every event already there.
    void adds_nothing(const std::string& file, const std::string& what) const {
        const Outcome outcome = run("--import " + file);
        EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.errors;
        EXPECT_EQ(outcome.errors, "") << what;
        EXPECT_TRUE(outcome.output.ends_with("\nadded 0, already there 7, skipped 0\n"))
            << what << ":\n"
            << outcome.output;
        EXPECT_EQ(occasions(), records) << what;
    }

    // Accents, 29 February, occasions given, NONE and empty, a name with
    // ": " in it, two copies of one record, and a date of no day.
    const std::string records =
        record_line("ANN SMITH", "03/14", "BIRTHDAY") +
        record_line(
            "M\x81LLER, REN\x90"
            "E",
            "02/29", "WEDDING; 10TH") +
        record_line(
            "Jos\x82 Garc\xa1"
            "a",
            "07/25", "NONE") +
        record_line("\x99ZT\x9aRK", "11/30", "") + record_line("DR: WHO", "11/23", "SHOW") +
        record_line("ANN SMITH", "03/14", "BIRTHDAY") + record_line("LEAP DAY", "02/29", "NONE") +
        record_line("NO DAY", "02/31", "NONE");
};

// The calendar without the lines that start with one of `names` (and the
// lines folded onto them).
std::string without_properties(const std::string& calendar, const std::vector<std::string>& names) {
    std::string kept;
    bool dropping = false;
    for (std::size_t start = 0; start < calendar.size();) {
        std::size_t end = calendar.find("\r\n", start);
        end = end == std::string::npos ? calendar.size() : end + 2;
        const std::string line = calendar.substr(start, end - start);
        if (!line.starts_with(" ")) {
            dropping = false;
            for (const std::string& name : names) dropping = dropping || line.starts_with(name);
        }
        if (!dropping) kept += line;
        start = end;
    }
    return kept;
}

// Each summary retyped, as a person renaming the events would.
std::string with_summaries_renamed(std::string calendar) {
    for (std::size_t at = 0; (at = calendar.find("\r\nSUMMARY:", at)) != std::string::npos;) {
        at += 10;
        calendar.insert(at, "Renamed ");
    }
    return calendar;
}

TEST_F(RoundTrip, TheExportWithoutItsOwnPropertiesOrUidsAddsNothing) {
    write_occasions(records);
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    const std::string exported = e2e::read_file(m_directory.file("calendar.ics"));
    write_file("no-x.ics", without_properties(exported, {"X-"}));
    write_file("no-x-no-uid.ics", without_properties(exported, {"X-", "UID:"}));
    write_file("renamed.ics", with_summaries_renamed(without_properties(exported, {"X-"})));
    ASSERT_EQ(e2e::read_file(m_directory.file("no-x-no-uid.ics")).find("TAMBORIX-"),
              std::string::npos);
    adds_nothing("calendar.ics", "the export");
    adds_nothing("no-x.ics", "the export without X- properties");
    adds_nothing("no-x-no-uid.ics", "the export without X- properties and UIDs");
    // Its events are the file's records by their UIDs, whatever they say.
    adds_nothing("renamed.ics", "the export renamed");
}

TEST_F(RoundTrip, TheExportThroughCalcurseAddsNothing) {
    if (!installed("calcurse")) GTEST_SKIP() << "calcurse is not installed";
    write_occasions(records);
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    ASSERT_EQ(shell("mkdir calcurse && HOME=\"$PWD\" calcurse -D calcurse -i calendar.ics && "
                    "HOME=\"$PWD\" calcurse -D calcurse --export=ical >calcurse.ics"),
              0)
        << e2e::read_file(m_directory.file("clients.log"));
    const std::string rewritten = e2e::read_file(m_directory.file("calcurse.ics"));
    ASSERT_EQ(rewritten.find("UID"), std::string::npos) << "calcurse drops the UIDs";
    adds_nothing("calcurse.ics", "calcurse's calendar");
}

TEST_F(RoundTrip, TheExportThroughKhalAddsNothing) {
    if (!installed("khal")) GTEST_SKIP() << "khal is not installed";
    write_occasions(records);
    ASSERT_EQ(run("--export-ics", {}, ">calendar.ics").status, 0);
    write_file("khal.conf", "[calendars]\n[[birthdays]]\npath = " + m_directory.file("events") +
                                "\ntype = calendar\n[locale]\ndateformat = %Y-%m-%d\n"
                                "longdateformat = %Y-%m-%d\nlocal_timezone = UTC\n"
                                "default_timezone = UTC\n[default]\n"
                                "default_calendar = birthdays\n");
    const std::string khal =
        "env HOME=\"$PWD\" XDG_DATA_HOME=\"$PWD/data\" "
        "XDG_CACHE_HOME=\"$PWD/cache\" LC_ALL=C.UTF-8 khal -c khal.conf";
    ASSERT_EQ(shell("mkdir events && " + khal + " import --batch calendar.ics && " +
                    "cat events/*.ics >khal.ics"),
              0)
        << e2e::read_file(m_directory.file("clients.log"));
    ASSERT_NE(e2e::read_file(m_directory.file("khal.ics")).find("PIMUTILS"), std::string::npos)
        << "written by khal";
    adds_nothing("khal.ics", "khal's events");
}

}  // namespace
}  // namespace tamborix::app_test
