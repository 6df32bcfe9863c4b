// What an import adds: entries against the file's records and each other,
// matched by an exported event's UID, by the record as it would be written,
// or by name and day when the entry gave no occasion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/import_tally.h"
#include "exchange/calendar_writer.h"

namespace tamborix {
namespace {

OccasionRecord record(const char* name, const char* date, const char* occasion) {
    return {BasicString(name), BasicString(date), BasicString(occasion)};
}

std::string shown(const OccasionRecord& r) {
    return r.name.str() + "|" + r.date.str() + "|" + r.occasion.str();
}

// The UIDs of the calendar the export makes of the records, in its order.
std::vector<std::string> exported_uids(const std::vector<OccasionRecord>& records) {
    const std::string text = calendar_of(records, 0).text;
    std::vector<std::string> uids;
    for (std::size_t at = 0; (at = text.find("\r\nUID:", at)) != std::string::npos;) {
        at += 6;
        uids.push_back(text.substr(at, text.find("\r\n", at) - at));
    }
    return uids;
}

FoundEntry entry(OccasionRecord r, std::string uid = "", bool guessed = false) {
    return {"f:1", {std::move(r), 1, "who", std::move(uid), guessed}};
}

FoundEntry guessed(const char* name, const char* date) {
    return entry(record(name, date, "NONE"), "", true);
}

// "add NAME|DATE|OCCASION", "there ENTRY: the file's record", "same ENTRIES:
// record", one line each.
std::vector<std::string> described(const Tally& t) {
    std::vector<std::string> lines;
    for (const OccasionRecord& r : t.to_add) lines.push_back("add " + shown(r));
    for (const AlreadyThere& a : t.already_there)
        lines.push_back("there " + std::to_string(a.entry) + ": " + shown(a.held));
    for (const SameRecord& s : t.same_records) {
        std::string line = "same";
        for (const std::size_t e : s.entries) line += " " + std::to_string(e);
        lines.push_back(line + ": " + shown(s.record));
    }
    return lines;
}

TEST(ImportTally, EachEntryAddedOnceAlreadyThereOrTheSameAsAnother) {
    const OccasionRecord ann = record("ANN", "03/14", "BIRTHDAY");
    const OccasionRecord bob = record("BOB", "05/01", "NONE");
    const struct {
        const char* what;
        std::vector<OccasionRecord> present;
        std::vector<FoundEntry> found;
        std::vector<std::string> expected;
    } cases[] = {
        {"new records in the entries' order",
         {ann},
         {entry(bob), entry(record("ANN", "03/14", "WEDDING")), entry(record("ANN", "03/15", ""))},
         {"add BOB|05/01|NONE", "add ANN|03/14|WEDDING", "add ANN|03/15|"}},
        {"compared as the entry screen stores a record",
         {record(" ANN ", "03/14", "BIRTHDAY  ")},
         {entry(ann)},
         {"there 0:  ANN |03/14|BIRTHDAY  "}},
        {"two entries giving one record",
         {},
         {entry(ann), entry(bob), entry(ann), entry(ann)},
         {"add ANN|03/14|BIRTHDAY", "add BOB|05/01|NONE", "same 0 2 3: ANN|03/14|BIRTHDAY"}},
        {"entries already there are not the same as each other",
         {ann, ann},
         {entry(ann), entry(ann)},
         {"there 0: ANN|03/14|BIRTHDAY", "there 1: ANN|03/14|BIRTHDAY"}},
        {"no occasion given: a record of the name and day, whatever its occasion",
         {ann},
         {guessed("ANN", "03/14"), guessed("ANN", "03/15"), guessed("ANNE", "03/14")},
         {"add ANN|03/15|NONE", "add ANNE|03/14|NONE", "there 0: ANN|03/14|BIRTHDAY"}},
        {"no occasion given, and another entry gives one, later",
         {},
         {guessed("BOB", "05/01"), entry(ann), entry(record("BOB", "05/01", "PARTY"))},
         {"add ANN|03/14|BIRTHDAY", "add BOB|05/01|PARTY", "same 0 2: BOB|05/01|PARTY"}},
        {"an occasion given is not matched by name and day alone",
         {record("BOB", "05/01", "PARTY")},
         {entry(bob)},
         {"add BOB|05/01|NONE"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(tally(c.found, c.present)), c.expected) << c.what;
}

TEST(ImportTally, AnEventIsTheFilesByTheUidTheExportGivesIt) {
    const std::vector<OccasionRecord> present = {
        record("ANN", "03/14", "BIRTHDAY"), record("BAD DAY", "02/31", "NONE"),
        record("ANN", "03/14", "BIRTHDAY"), record("BOB", "05/01", "NONE")};
    const std::vector<std::string> uids = exported_uids(present);
    ASSERT_EQ(uids.size(), 3u);
    // Another calendar changed the events' text; their UIDs are the records'.
    const std::vector<FoundEntry> found = {
        entry(record("ANN?", "03/14", "BIRTHDAY"), uids[1]),
        entry(record("ROBERT", "05/02", "NONE"), uids[2]),
        entry(record("ANN", "03/14", "BIRTHDAY"), uids[0]),
        // A third copy the file does not hold: compared by its record.
        entry(record("ANN 3", "03/14", "BIRTHDAY"), uids[0].substr(0, 16) + "-3@tamborix"),
        entry(record("CARD", "01/01", "NONE"), ""),
    };
    EXPECT_EQ(described(tally(found, present)),
              (std::vector<std::string>{"add ANN 3|03/14|BIRTHDAY", "add CARD|01/01|NONE",
                                        "there 0: ANN|03/14|BIRTHDAY", "there 1: BOB|05/01|NONE",
                                        "there 2: ANN|03/14|BIRTHDAY"}));
}

TEST(ImportTally, SkippedReasonsCountedInTheirFirstOrder) {
    EXPECT_EQ(skipped_summary({}), "skipped 0");
    EXPECT_EQ(skipped_summary({"no date", "no date"}), "skipped 2: no date");
    EXPECT_EQ(skipped_summary({"a single event", "no date", "a single event"}),
              "skipped 3: 2 a single event, 1 no date");
}

}  // namespace
}  // namespace tamborix
