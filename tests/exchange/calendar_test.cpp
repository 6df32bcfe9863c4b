// Calendars in and out: which events give occasions, and the calendar of
// the records reading back as the same records.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "exchange/calendar_reader.h"
#include "exchange/calendar_writer.h"
#include "exchange/format_error.h"

namespace tamborix {
namespace {

std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

// Adds three lines to the body: BEGIN, UID and END. The UID is made from the body's length, so
// bodies of equal length share one.
std::string event(const std::string& body) {
    return "BEGIN:VEVENT\r\nUID:" + std::to_string(body.size()) + "@test\r\n" + body +
           "END:VEVENT\r\n";
}

// Flattens a batch into lines that compare in one go. Occasions come first and skipped events
// after them, each list in its own order, so the result doesn't follow the file's order across the
// two.
std::vector<std::string> described(const ImportBatch& batch) {
    std::vector<std::string> lines;
    for (const auto& o : batch.occasions)
        lines.push_back(o.record.name.str() + "|" + o.record.date.str() + "|" +
                        o.record.occasion.str() + "|" + std::to_string(o.line));
    for (const auto& s : batch.skipped)
        lines.push_back("skipped " + std::to_string(s.line) + "|" + s.who + "|" + s.reason);
    return lines;
}

// The day the tests read calendars on.
constexpr std::chrono::year_month_day christmas_2026{std::chrono::year{2026}, std::chrono::December,
                                                     std::chrono::day{25}};

TEST(CalendarReader, EventsInTheirOrderWithTheLineTheyStartOn) {
    const std::string file = calendar(
        event("SUMMARY:Ann's birthday\r\nDTSTART;VALUE=DATE:19800314\r\nRRULE:FREQ=YEARLY\r\n") +
        event("SUMMARY:Team day\\, outdoors\r\nDTSTART;VALUE=DATE:20261230\r\n"
              "DTEND;VALUE=DATE:20261231\r\n") +
        event("SUMMARY:Meeting\r\nDTSTART:20261230T100000Z\r\n") +
        event("SUMMARY:Weekly\r\nDTSTART;VALUE=DATE:20261230\r\nRRULE:FREQ=WEEKLY\r\n") +
        event("SUMMARY:Moved\r\nDTSTART;VALUE=DATE:20270315\r\n"
              "RECURRENCE-ID;VALUE=DATE:20270314\r\n") +
        event("SUMMARY:Long yearly summary that is not cut\r\nDTSTART;TZID=Europe/Berlin:"
              "20000101T000000\r\nRRULE:FREQ=YEARLY\r\n") +
        event("SUMMARY:No start\r\nRRULE:FREQ=YEARLY\r\n") +
        event("DTSTART;VALUE=DATE:20000101\r\nRRULE:FREQ=YEARLY\r\n") +
        event("SUMMARY:Gone\r\nSTATUS:CANCELLED\r\nDTSTART;VALUE=DATE:20000101\r\n"));
    // Some events could be refused on more than one ground, and the expected reason fixes which
    // one wins. "Moved" and "Gone" have no RRULE either, yet they are reported as a changed
    // occurrence and as cancelled, not as single events. The escaped comma of "Team day" comes
    // back plain, and the start with a time zone keeps its written date, 01/01.
    EXPECT_EQ(described(occasions_of_calendar(file, christmas_2026)),
              (std::vector<std::string>{
                  "Ann's birthday|03/14|NONE|4",
                  "Long yearly summary that is not cut|01/01|NONE|33",
                  "skipped 10|Team day, outdoors|a single event",
                  "skipped 16|Meeting|a single event",
                  "skipped 21|Weekly|not yearly",
                  "skipped 27|Moved|a changed occurrence of another event",
                  "skipped 39|No start|no date",
                  "skipped 44||no name",
                  "skipped 49|Gone|cancelled",
              }));
}

// One event's occasion, "name|date|occasion" and "guessed" when the summary
// gave no occasion, or "skipped: reason".
std::string occasion_of_event(const std::string& body, std::chrono::year_month_day today) {
    const ImportBatch batch = occasions_of_calendar(calendar(event(body)), today);
    // Exactly one entry must come out of one event. The check also makes the two [0] accesses
    // below valid, since one of the lists is then known to hold something.
    if (batch.occasions.size() + batch.skipped.size() != 1) return "not one entry";
    if (!batch.skipped.empty()) return "skipped: " + batch.skipped[0].reason;
    const ImportedOccasion& o = batch.occasions[0];
    return o.record.name.str() + "|" + o.record.date.str() + "|" + o.record.occasion.str() +
           (o.occasion_guessed ? " guessed" : "");
}

// A rule passes when its yearly day is always the start's month and day. BYMONTHDAY=-1 therefore
// passes for 31 January and for 29 February 2000, but not for a start on 28 February 2001, because
// in 2004 the last day of February is the 29th.
TEST(CalendarReader, OnlyWhatRecursEveryYearOnTheDayItStarts) {
    // For rules with an end, the last occurrence decides, seen from 25 December 2026. COUNT=5 from
    // 2015 covers 2015 to 2019, so it ended in 2019. UNTIL=20190301 falls before 14 March, so the
    // last occurrence was in 2018. COUNT=12 from 25 December 2015 ends on the reading day itself
    // and still counts, while from 24 December it ended a day earlier. COUNT=40000 from 2000
    // reaches 41999, past the 32767 that std::chrono::year can hold.
    const struct {
        // Begins with the ';' or ':' that follows the property's name, so a case can choose
        // between a plain date and a date with a time.
        const char* start;  // DTSTART's value and what follows it
        const char* rule;   // RRULE's value, none when empty
        const char* expected;
    } cases[] = {
        {";VALUE=DATE:19800314", "FREQ=YEARLY", "Ann|03/14|birthday"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;INTERVAL=1", "Ann|03/14|birthday"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYMONTH=3", "Ann|03/14|birthday"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=14", "Ann|03/14|birthday"},
        {":19800314T080000Z", "FREQ=YEARLY", "Ann|03/14|birthday"},
        {";VALUE=DATE:20000229", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", "Ann|02/29|birthday"},
        {";VALUE=DATE:20000131", "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=-1", "Ann|01/31|birthday"},
        {";VALUE=DATE:20000229", "FREQ=YEARLY", "Ann|02/29|birthday"},
        {";VALUE=DATE:19800314", "", "skipped: a single event"},
        {":20270314T080000Z", "", "skipped: a single event"},
        {";VALUE=DATE:19800314", "FREQ=MONTHLY", "skipped: not yearly"},
        {";VALUE=DATE:19800314", "FREQ=DAILY;INTERVAL=365", "skipped: not yearly"},
        {";VALUE=DATE:20261126", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
         "skipped: yearly on a weekday"},
        {";VALUE=DATE:20261126", "FREQ=YEARLY;BYMONTH=11;BYDAY=TH;BYSETPOS=4",
         "skipped: yearly on a weekday"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;INTERVAL=2", "skipped: every 2 years"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYWEEKNO=11", "skipped: yearly in a numbered week"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYYEARDAY=74",
         "skipped: yearly on a numbered day of the year"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYMONTH=4",
         "skipped: yearly on other days than it starts on"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYMONTH=3,9",
         "skipped: yearly on other days than it starts on"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=15",
         "skipped: yearly on other days than it starts on"},
        // The 14th of every month.
        {";VALUE=DATE:19800314", "FREQ=YEARLY;BYMONTHDAY=14",
         "skipped: yearly on other days than it starts on"},
        // The last day of February: 29 February in leap years.
        {";VALUE=DATE:20010228", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1",
         "skipped: yearly on other days than it starts on"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;UNTIL=20190601", "skipped: ended in 2019"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;UNTIL=20190301", "skipped: ended in 2018"},
        {";VALUE=DATE:19800314", "FREQ=YEARLY;UNTIL=20190601T000000Z", "skipped: ended in 2019"},
        {";VALUE=DATE:20151225", "FREQ=YEARLY;COUNT=5", "skipped: ended in 2019"},
        // Today's occurrence is the last.
        {";VALUE=DATE:20151225", "FREQ=YEARLY;COUNT=12", "Ann|12/25|birthday"},
        {";VALUE=DATE:20151224", "FREQ=YEARLY;COUNT=12", "skipped: ended in 2026"},
        {";VALUE=DATE:20151225", "FREQ=YEARLY;UNTIL=20261225", "Ann|12/25|birthday"},
        {";VALUE=DATE:20151224", "FREQ=YEARLY;UNTIL=20261225", "skipped: ended in 2026"},
        {";VALUE=DATE:20151224", "FREQ=YEARLY;UNTIL=20271223", "skipped: ended in 2026"},
        {";VALUE=DATE:20151224", "FREQ=YEARLY;UNTIL=20271224", "Ann|12/24|birthday"},
        // Beyond the years a date of the calendar holds, still to come.
        {";VALUE=DATE:20000314", "FREQ=YEARLY;COUNT=40000", "Ann|03/14|birthday"},
        {";VALUE=DATE:20000314", "FREQ=YEARLY;COUNT=70000", "Ann|03/14|birthday"},
    };
    for (const auto& c : cases) {
        std::string body = "SUMMARY:Ann: birthday\r\nDTSTART" + std::string(c.start) + "\r\n";
        // An empty rule leaves the whole RRULE line out, which is how the single events of the
        // table are made.
        if (*c.rule) body += "RRULE:" + std::string(c.rule) + "\r\n";
        EXPECT_EQ(occasion_of_event(body, christmas_2026), c.expected) << c.start << " " << c.rule;
    }
}

// The summary is split at its last ": ", so "DR: WHO: SHOW" gives the name "DR: WHO". Without the
// blank, as in "ANN:BIRTHDAY", nothing is split. The whole text is then the name, and the occasion
// is NONE and marked as guessed. An empty part before the ": " leaves no name, and the event is
// skipped.
TEST(CalendarReader, ASummaryAsTheExportWritesIt) {
    // Summaries are given in Unicode and records are expected in code page 437, where U+00DC is 9A
    // and U+00C9 is 90. The literal is broken after \x90 because the following E would otherwise
    // be read as another hex digit.
    const struct {
        const char* summary;
        const char* expected;
    } cases[] = {
        {"ANN SMITH: BIRTHDAY", "ANN SMITH|03/14|BIRTHDAY"},
        {"ANN SMITH", "ANN SMITH|03/14|NONE guessed"},
        {"Mum's birthday", "Mum's birthday|03/14|NONE guessed"},
        // A name that holds ": " comes back whole when the occasion holds none.
        {"DR: WHO: SHOW", "DR: WHO|03/14|SHOW"},
        {"M\u00dcLLER\\, REN\u00c9E: WEDDING\\; 10TH",
         "M\x9a"
         "LLER, REN\x90"
         "E|03/14|WEDDING; 10TH"},
        {"ANN:BIRTHDAY", "ANN:BIRTHDAY|03/14|NONE guessed"},
        {": BIRTHDAY", "skipped: no name"},
    };
    for (const auto& c : cases) {
        // The start and the rule are the same valid ones for each case, so only the summary can
        // change the outcome.
        const std::string body = "SUMMARY:" + std::string(c.summary) +
                                 "\r\nDTSTART;VALUE=DATE:20000314\r\nRRULE:FREQ=YEARLY\r\n";
        EXPECT_EQ(occasion_of_event(body, christmas_2026), c.expected) << c.summary;
    }
}

// An empty file, another format and plain text must throw. An empty batch would look the same as a
// calendar that has no events.
TEST(CalendarReader, RefusesWhatIsNoCalendar) {
    for (const char* file : {"", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n", "hello"}) {
        EXPECT_THROW(occasions_of_calendar(file, christmas_2026), FormatError) << file;
    }
}

// Checks nothing itself, so tests can also make records with impossible dates such as 02/31 or
// with empty fields.
OccasionRecord record(const char* name, const char* date, const char* occasion) {
    return {BasicString(name), BasicString(date), BasicString(occasion)};
}

TEST(CalendarWriter, ReadsBackAsTheSameRecords) {
    // The second record holds the characters that need escaping in a calendar (comma, semicolon,
    // backslash) and two letters outside ASCII. The third has a date that no year has. The fourth
    // repeats the first, and both must survive. The last has control codes and blanks at its ends.
    const std::vector<OccasionRecord> records = {
        record("ANN SMITH", "03/14", "BIRTHDAY"),
        record("M\x81LLER, REN\x90"
               "E; \\DR.\\",
               "02/29", "WEDDING ANNIVERSARY, 10TH"),
        record("BAD DATE", "02/31", "NONE"),
        record("ANN SMITH", "03/14", "BIRTHDAY"),
        record(" \x01\x7f\xff ", "12/31", "AT THE END  "),
    };
    // The second argument is in seconds since 1970: 1798675200 is midnight UTC on 31 December
    // 2026, which the DTSTAMP below shows.
    const ExportedCalendar exported = calendar_of(records, 1798675200);
    // left_out holds indexes into the records, counted from 0; 2 is the record dated 02/31.
    EXPECT_EQ(exported.left_out, (std::vector<std::size_t>{2}));
    const ImportBatch back = occasions_of_calendar(exported.text, christmas_2026);
    EXPECT_TRUE(back.skipped.empty());
    // Five records less the one left out. From there on the indexes shift by one, so occasion 2 is
    // compared with record 3.
    ASSERT_EQ(back.occasions.size(), 4u);
    EXPECT_EQ(back.occasions[0].record, records[0]);
    EXPECT_EQ(back.occasions[1].record, records[1]);
    EXPECT_EQ(back.occasions[2].record, records[3]);
    // Read back as the entry screen would store it: the blanks around go.
    EXPECT_EQ(back.occasions[3].record, record("\x01\x7f\xff", "12/31", "AT THE END"));

    const std::string& text = exported.text;
    // 29 February is written as the last day of February, so that the event also recurs in years
    // without a 29th. The start lies in 2000, a leap year, where the date exists.
    EXPECT_NE(text.find("RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\n"), std::string::npos);
    EXPECT_NE(text.find("DTSTART;VALUE=DATE:20000229\r\n"), std::string::npos);
    EXPECT_NE(text.find("DTSTAMP:20261231T000000Z\r\n"), std::string::npos);
    // Letters go from code page 437 to UTF-8: 81 becomes C3 BC, and 90 becomes C3 89. Each special
    // character of the text gets a backslash before it.
    EXPECT_NE(text.find("SUMMARY:M\xc3\xbcLLER\\, REN\xc3\x89"
                        "E\\; \\\\DR.\\\\: WEDDING"),
              std::string::npos)
        << text;
    // Walks the text from one CR LF to the next and measures the bytes between them. The CR LF
    // itself isn't counted in the 75.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        // This must stop the test: with npos, end + 2 would wrap round to 1 and the loop would
        // start over without end.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        EXPECT_LE(end - start, 75u) << "folded at 75 bytes";
        start = end + 2;
    }
}

// Plays a calendar program that drops the X- properties on its way, so that names and occasions
// have to be won back from SUMMARY alone.
TEST(CalendarWriter, WithoutItsOwnPropertiesReadsBackFromTheSummaries) {
    const std::vector<OccasionRecord> records = {
        record("ANN SMITH", "03/14", "BIRTHDAY"),
        record("M\x81LLER, REN\x90"
               "E",
               "02/29", "WEDDING; 10TH"),
        record("DR: WHO", "11/23", "SHOW"),
        record("NO OCCASION", "07/01", "NONE"),
        record("EMPTY OCCASION", "07/02", ""),
    };
    // Each round removes one property together with the CR LF before it, and leaves the CR LF
    // after it to end the previous line. A folded property would leave its second part behind, so
    // these records are short enough not to be folded.
    std::string text = calendar_of(records, 0).text;
    for (std::size_t at; (at = text.find("\r\nX-")) != std::string::npos;)
        text.erase(at, text.find("\r\n", at + 2) - at);
    // Makes sure that the erasing worked; otherwise the reader could still use the stored names
    // and the test would prove nothing.
    ASSERT_EQ(text.find("TAMBORIX-NAME"), std::string::npos);
    const ImportBatch back = occasions_of_calendar(text, christmas_2026);
    EXPECT_TRUE(back.skipped.empty());
    std::vector<std::string> got;
    for (const ImportedOccasion& o : back.occasions)
        got.push_back(o.record.name.str() + "|" + o.record.date.str() + "|" +
                      o.record.occasion.str() + (o.occasion_guessed ? " guessed" : "") + "|" +
                      o.uid);
    // NONE and an empty occasion read back alike, as a guessed NONE, because the summary can't
    // tell them apart. "DR: WHO" survives because its occasion holds no ": ". The UIDs must come
    // back unchanged as well.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "ANN SMITH|03/14|BIRTHDAY|" + event_uid(records[0], 1),
                       "M\x81LLER, REN\x90"
                       "E|02/29|WEDDING; 10TH|" +
                           event_uid(records[1], 1),
                       "DR: WHO|11/23|SHOW|" + event_uid(records[2], 1),
                       "NO OCCASION|07/01|NONE guessed|" + event_uid(records[3], 1),
                       "EMPTY OCCASION|07/02|NONE guessed|" + event_uid(records[4], 1),
                   }));
}

// The bytes calendar programs have read from every export so far, UIDs and
// folds included, made event by event: from records read into fields, and
// from the same records as lines of a file in the written form.
TEST(CalendarWriter, WritesTheCalendarEventByEventInItsKnownBytes) {
    // The two equal records test the UID of a duplicate, the second record tests leaving out, and
    // the last one tests folding.
    const std::vector<OccasionRecord> records = {
        record("ANN SMITH", "03/14", "BIRTHDAY"),
        record("NO DAY", "02/31", "NONE"),
        record("M\x81LLER, REN\x90"
               "E",
               "02/29", "WEDDING; 10TH"),
        record("ANN SMITH", "03/14", "BIRTHDAY"),
        record("A NAME LONG ENOUGH TO BE FOLDED OVER TWO LINES OF THE CALENDAR", "12/31", "NONE"),
    };
    // Must stay in step with the records above, entry by entry, since both are used with the same
    // index and must give the same text.
    const std::vector<std::string> lines = {
        "\"ANN SMITH\",\"03/14\",\"BIRTHDAY\"\r\n",
        "\"NO DAY\",\"02/31\",\"NONE\"\r\n",
        "\"M\x81LLER, REN\x90"
        "E\",\"02/29\",\"WEDDING; 10TH\"\r\n",
        "\"ANN SMITH\",\"03/14\",\"BIRTHDAY\"\r\n",
        "\"A NAME LONG ENOUGH TO BE FOLDED OVER TWO LINES OF THE CALENDAR\",\"12/31\",\"NONE\"\r\n",
    };
    // A line's fields lie between its quotes.
    const auto written = [](const std::string& line) {
        const std::string_view all = line;
        // The +3 steps over the three characters between two fields. In the first line the name's
        // closing quote is at 10, so the date starts at 13; its quote is at 18, so the occasion
        // starts at 21. The line has 32 bytes, and 32 - 18 - 6 leaves the 8 of BIRTHDAY: the 6 are
        // those three, the last quote and the CR LF.
        const std::size_t name_end = all.find('"', 1), date_end = all.find('"', name_end + 3);
        // The fields are views into the line and own nothing, so the line must outlive the record.
        // Here it does, because the lines vector lives until the test ends.
        return WrittenRecord{all, all.substr(1, name_end - 1),
                             all.substr(name_end + 3, date_end - name_end - 3),
                             all.substr(date_end + 3, all.size() - date_end - 6)};
    };
    std::vector<std::string> texts;
    for (const bool from_lines : {false, true}) {
        // Each pass gets a fresh writer, so nothing noted in the first can reach the second. All
        // events are noted before the first is appended, and both loops go through the same
        // records in the same order.
        CalendarWriter writer(1798675200, records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            from_lines ? writer.note_event(written(lines[i])) : writer.note_event(records[i]);
        std::string text = CalendarWriter::header();
        std::vector<bool> appended;
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::string event;
            // The result tells whether the record gave an event. 31 February gives false, and the
            // known text then has nothing for it.
            appended.push_back(from_lines ? writer.append_event(written(lines[i]), event)
                                          : writer.append_event(records[i], event));
            text += event;
        }
        text += CalendarWriter::footer();
        EXPECT_EQ(appended, (std::vector<bool>{true, false, true, true, true}));
        texts.push_back(text);
    }
    // The two events for ANN SMITH differ only in their UID, where the second has "-2" before the
    // "@".
    const auto ann = [](const char* uid) {
        return std::string("BEGIN:VEVENT\r\nUID:") + uid +
               "@tamborix\r\nDTSTAMP:20261231T000000Z\r\nDTSTART;VALUE=DATE:20000314\r\n"
               "RRULE:FREQ=YEARLY\r\nSUMMARY:ANN SMITH: BIRTHDAY\r\nTRANSP:TRANSPARENT\r\n"
               "X-TAMBORIX-NAME:ANN SMITH\r\nX-TAMBORIX-OCCASION:BIRTHDAY\r\nEND:VEVENT\r\n";
    };
    // Shows the folding by its numbers. The summary line of the long name has 8 + 62 = 70 bytes
    // and stays whole. The X-TAMBORIX-NAME line would have 16 + 62 = 78, so it breaks after the
    // last blank that fits, at 70 bytes, and goes on behind one extra blank. The X- values keep
    // commas and semicolons without a backslash, unlike SUMMARY.
    const std::string known =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tamborix//occasions//EN\r\n"
        "CALSCALE:GREGORIAN\r\n" +
        ann("4b7d405af770047a") +
        "BEGIN:VEVENT\r\nUID:2ba12058da926dcf@tamborix\r\n"
        "DTSTAMP:20261231T000000Z\r\nDTSTART;VALUE=DATE:20000229\r\n"
        "RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\n"
        "SUMMARY:M\xc3\xbcLLER\\, REN\xc3\x89"
        "E: WEDDING\\; 10TH\r\nTRANSP:TRANSPARENT\r\n"
        "X-TAMBORIX-NAME:M\xc3\xbcLLER, REN\xc3\x89"
        "E\r\nX-TAMBORIX-OCCASION:WEDDING; 10TH\r\nEND:VEVENT\r\n" +
        ann("4b7d405af770047a-2") +
        "BEGIN:VEVENT\r\nUID:dda2ba25f7f6fb69@tamborix\r\n"
        "DTSTAMP:20261231T000000Z\r\nDTSTART;VALUE=DATE:20001231\r\n"
        "RRULE:FREQ=YEARLY\r\n"
        "SUMMARY:A NAME LONG ENOUGH TO BE FOLDED OVER TWO LINES OF THE CALENDAR\r\n"
        "TRANSP:TRANSPARENT\r\n"
        "X-TAMBORIX-NAME:A NAME LONG ENOUGH TO BE FOLDED OVER TWO LINES OF THE \r\n"
        " CALENDAR\r\nX-TAMBORIX-OCCASION:NONE\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(texts[0], known) << "from records";
    EXPECT_EQ(texts[1], known) << "from lines";
}

// A last part of 73 bytes with no blank to fold after stays one line: cut
// at the 75th byte, its CR would end a line of its own.
TEST(CalendarWriter, ALastPartOfSeventyThreeBytesIsNotCutFromItsLineEnd) {
    // The property's name and colon take 16 bytes, so with 73 more the line must be folded. The
    // value has no blank, so the break comes right after the colon. The second part is then 74
    // bytes long with its leading blank.
    const std::string a73(73, 'A');
    const std::string text = calendar_of({record(a73.c_str(), "03/14", "NONE")}, 0).text;
    EXPECT_NE(text.find("\r\nX-TAMBORIX-NAME:\r\n " + a73 + "\r\nX-TAMBORIX-OCCASION"),
              std::string::npos)
        << text;
    // Taking two bytes at each CR also catches one at the very end of the text, where only a
    // single byte is left.
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1))
        ASSERT_EQ(text.substr(at, 2), "\r\n") << "a lone CR at " << at;
}

TEST(CalendarWriter, ARecordWithoutANameReadsBackAsNoRecord) {
    const ExportedCalendar exported =
        calendar_of({record("", "01/01", "PARTY"), record("", "01/02", "")}, 0);
    // Both records are still written as events, since two skipped entries come back. The reader
    // refuses them for the missing name, even the one that has an occasion.
    const ImportBatch back = occasions_of_calendar(exported.text, christmas_2026);
    EXPECT_TRUE(back.occasions.empty());
    ASSERT_EQ(back.skipped.size(), 2u);
    EXPECT_EQ(back.skipped[0].reason, "no name");
    EXPECT_EQ(back.skipped[1].reason, "no name");
}

TEST(CalendarWriter, UidsAreStableAndDistinct) {
    const OccasionRecord ann = record("ANN", "03/14", "NONE");
    EXPECT_EQ(event_uid(ann, 1), event_uid(ann, 1));
    // The number tells equal records apart: the first of them gets 1, the next one 2.
    EXPECT_NE(event_uid(ann, 1), event_uid(ann, 2));
    EXPECT_NE(event_uid(ann, 1), event_uid(record("ANN", "03/15", "NONE"), 1));
    // Name and date joined give "ANN03/14" for both records, so the UID must also depend on where
    // one field ends and the next begins.
    EXPECT_NE(event_uid(record("AN", "N03/14", "NONE"), 1), event_uid(ann, 1));
    // The same record is exported with times a day apart. The UID must not follow the time, or a
    // calendar program would take a later export for new events.
    const ExportedCalendar a = calendar_of({ann}, 0), b = calendar_of({ann}, 86400);
    const auto uid_line = [](const std::string& t) {
        const std::size_t at = t.find("UID:");
        // Cuts out the line without its CR LF, so that it compares directly with "UID:" and the
        // value of event_uid.
        return t.substr(at, t.find("\r\n", at) - at);
    };
    EXPECT_EQ(uid_line(a.text), uid_line(b.text));
    EXPECT_EQ(uid_line(a.text), "UID:" + event_uid(ann, 1));
}

}  // namespace
}  // namespace tamborix
