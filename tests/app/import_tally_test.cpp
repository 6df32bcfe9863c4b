// What an import adds: entries against the file's records and each other,
// matched by an exported event's UID, by the record as it would be written,
// or by name and day when the entry gave no occasion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/exchange_helper/import_tally.h"
#include "exchange/calendar_writer.h"
#include "store/record_line.h"
#include "store/record_reader.h"
#include "store_test_support.h"

namespace tamborix {
namespace {

// The three texts go in as they stand: blanks, quotes and overlong names reach the tally uncut,
// which several cases below depend on.
OccasionRecord record(const char* name, const char* date, const char* occasion) {
    return {BasicString(name), BasicString(date), BasicString(occasion)};
}

// The bars make blanks at either end of a field visible, so a record " ANN " can't pass for "ANN"
// in a comparison.
std::string shown(const OccasionRecord& r) {
    return r.name.str() + "|" + r.date.str() + "|" + r.occasion.str();
}

// The UIDs of the calendar the export makes of the records, in its order.
std::vector<std::string> exported_uids(const std::vector<OccasionRecord>& records) {
    const std::string text = calendar_of(records, 0).text;
    std::vector<std::string> uids;
    // The search text starts with the line break, so only a line that begins with UID: counts. Its
    // 6 characters are skipped and the value runs up to the next line break, which is left in
    // place because it may open the next match.
    for (std::size_t at = 0; (at = text.find("\r\nUID:", at)) != std::string::npos;) {
        at += 6;
        uids.push_back(text.substr(at, text.find("\r\n", at) - at));
    }
    return uids;
}

// The tally of a file's bytes as the import reads them, in blocks of
// `block` bytes: the lines in the written form go past unbuilt.
Tally tally_of_file(const std::vector<FoundEntry>& found, const std::string& bytes,
                    std::size_t block = 64 * 1024) {
    test::MemorySource source(bytes);
    RecordReader reader(source, bytes.size(), block);
    ReadRecords present(reader);
    // The tally is built from the entries alone; the file's records come afterwards through
    // look_over, and result() is asked only once they have been read.
    ImportTally counting(found);
    counting.look_over(present);
    return counting.result();
}

std::string lines_of(const std::vector<OccasionRecord>& records) {
    std::string bytes;
    for (const OccasionRecord& r : records) bytes += encode_record_line(r);
    return bytes;
}

// The place, the 1 and "who" are fillers: described() prints none of them, so a case differs only
// in its record, UID and guessed flag. An empty UID leaves the entry to be compared by its record.
FoundEntry entry(OccasionRecord r, std::string uid = "", bool guessed = false) {
    return {"f:1", {std::move(r), 1, "who", std::move(uid), guessed}};
}

// "NONE" stands in for the occasion that wasn't given, and the flag tells it from a typed "NONE".
// With ANN's BIRTHDAY in the file, this entry for ANN's day is already there, while entry() with
// the same three fields would be added.
FoundEntry guessed(const char* name, const char* date) {
    return entry(record(name, date, "NONE"), "", true);
}

// "add NAME|DATE|OCCASION", "there ENTRY: the file's record", "same ENTRIES:
// record", one line each.
std::vector<std::string> described(const Tally& t) {
    // The order is fixed: additions, then entries already there, then shared records. Expected
    // lists must follow it whatever the order of the entries. The numbers are positions in
    // `found`, counted from 0.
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
    // Sameness is reported only among entries to be added, and such a record is still added once.
    // A guessed entry gives way to one with an occasion: BOB guessed at 0, ANN at 1 and BOB's
    // PARTY at 2 give ANN first, then BOB with PARTY, so the record takes the place of entry 2,
    // and 0 and 2 are listed as the same.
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
    for (const auto& c : cases) {
        EXPECT_EQ(described(tally(c.found, c.present)), c.expected) << c.what;
        // The same records written out as lines must give the same tally, so the comparison in
        // memory and the one on the file's bytes can't drift apart.
        EXPECT_EQ(described(tally_of_file(c.found, lines_of(c.present))), c.expected)
            << c.what << ", read from the file's lines";
    }
}

TEST(ImportTally, AnEventIsTheFilesByTheUidTheExportGivesIt) {
    const std::vector<OccasionRecord> present = {
        record("ANN", "03/14", "BIRTHDAY"), record("BAD DAY", "02/31", "NONE"),
        record("ANN", "03/14", "BIRTHDAY"), record("BOB", "05/01", "NONE")};
    const std::vector<std::string> uids = exported_uids(present);
    // Four records give three UIDs because 02/31 is no day and gets no event. So uids[0] and
    // uids[1] are the first and second ANN, and uids[2] is BOB. The test stops here on another
    // count, as the indexes below would be wrong.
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
    // ROBERT is held as BOB and "ANN?" as ANN, since the UID decides over the changed text. "ANN
    // 3" names a copy beyond the two in the file, and its own text matches no record, so it is
    // added.
    const std::vector<std::string> expected = {
        "add ANN 3|03/14|BIRTHDAY", "add CARD|01/01|NONE", "there 0: ANN|03/14|BIRTHDAY",
        "there 1: BOB|05/01|NONE", "there 2: ANN|03/14|BIRTHDAY"};
    EXPECT_EQ(described(tally(found, present)), expected);
    EXPECT_EQ(described(tally_of_file(found, lines_of(present))), expected);
    // The second copy read from a line of another form is still the second.
    EXPECT_EQ(described(tally_of_file(found, "ANN,03/14,BIRTHDAY\r\n" + lines_of({present[1]}) +
                                                 lines_of({present[2], present[3]}))),
              expected);
}

TEST(ImportTally, TheFileReadLineByLineGivesWhatItsRecordsGive) {
    const OccasionRecord ann = record("ANN", "03/14", "BIRTHDAY");
    const std::string ann_line = lines_of({ann});
    const std::string a254(254, 'A'), a255(255, 'A');
    // What is expected after "there" is the record as the file holds it, with its blanks, quotes
    // or 255th byte, although the comparison is made on the form it would be stored in.
    const struct {
        const char* what;
        std::string file;
        std::vector<FoundEntry> found;
        std::vector<std::string> expected;
    } cases[] = {
        {"blanks around the fields of a quoted line",
         "\"ANN \",\"03/14\",\" BIRTHDAY\"\r\n",
         {entry(ann), guessed("ANN", "03/14")},
         {"there 0: ANN |03/14| BIRTHDAY", "there 1: ANN |03/14| BIRTHDAY"}},
        {"a quote typed is stored as an apostrophe",
         lines_of({record("EVE 'E'", "12/31", "PARTY")}),
         {entry(record("EVE \"E\"", "12/31", "PARTY"))},
         {"there 0: EVE 'E'|12/31|PARTY"}},
        {"a quote read from the file is stored as an apostrophe",
         "EVE \"E\",12/31,PARTY\r\n",
         {entry(record("EVE 'E'", "12/31", "PARTY"))},
         {"there 0: EVE \"E\"|12/31|PARTY"}},
        {"a field of 255 bytes typed is stored in 254",
         lines_of({record(a254.c_str(), "03/14", "X")}),
         {entry(record(a255.c_str(), "03/14", "X"))},
         {"there 0: " + a254 + "|03/14|X"}},
        {"a field of 255 bytes read from the file is cut as typed",
         a255 + ",\"03/14\"\r\n",
         {entry(record(a254.c_str(), "", "03/14"))},
         {"there 0: " + a255 + "||03/14"}},
        {"the first record holding an entry is the one named, whatever its form",
         "ANN ,03/14,BIRTHDAY\r\n" + ann_line + " ANN,03/14,BIRTHDAY\r\n",
         {entry(ann), guessed("ANN", "03/14")},
         {"there 0: ANN |03/14|BIRTHDAY", "there 1: ANN |03/14|BIRTHDAY"}},
        {"the same, a quoted line first",
         ann_line + "ANN ,03/14,BIRTHDAY\r\n",
         {entry(ann)},
         {"there 0: ANN|03/14|BIRTHDAY"}},
        {"a line end of more line feeds",
         "\"BOB\",\"05/01\",\"NONE\"\r\n\n\n" + ann_line,
         {entry(ann), entry(record("BOB", "05/01", "NONE"))},
         {"there 0: ANN|03/14|BIRTHDAY", "there 1: BOB|05/01|NONE"}},
        {"nothing behind an end mark is the file's",
         "\x1a" + ann_line,
         {entry(ann)},
         {"add ANN|03/14|BIRTHDAY"}},
    };
    // The names of 254 and 255 bytes are longer than a block of 128, so their lines can't come
    // from a single block; the large block holds each of these files whole.
    for (const auto& c : cases)
        for (const std::size_t block : {std::size_t{128}, std::size_t{64 * 1024}})
            EXPECT_EQ(described(tally_of_file(c.found, c.file, block)), c.expected)
                << c.what << ", in blocks of " << block;
}

TEST(ImportTally, OnlyAUidTheExportWritesIsMatchedByIt) {
    const OccasionRecord ann = record("ANN", "03/14", "BIRTHDAY");
    const OccasionRecord bad_day = record("BAD DAY", "02/31", "NONE");
    const std::string file = lines_of({bad_day, ann, ann});
    // The record with 02/31 gets no UID, so the two here belong to the two ANN records, in order.
    const std::vector<std::string> uids = exported_uids({bad_day, ann, ann});
    ASSERT_EQ(uids.size(), 2u);
    const std::string hash = uids[0].substr(0, 16);
    std::string upper = hash;
    // The upper-case form differs from the hash only if the hash has a letter in it; the case that
    // expects no match for it depends on that.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // The refused forms are those a lenient reader would take for a real copy. "-02" and "-+2"
    // both read as 2, and "-1(" does too if '(' is taken as a digit: 1 * 10 + (40 - 48) = 2. "-1"
    // is refused because the first copy's UID carries no number.
    const struct {
        std::string uid;
        bool matched;
    } cases[] = {
        {uids[0], true},
        {uids[1], true},
        {hash + "-3@tamborix", false},  // a third copy the file does not hold
        {hash + "-1@tamborix", false},
        {hash + "-02@tamborix", false},
        {hash + "-+2@tamborix", false},
        {hash + "+2@tamborix", false},
        {hash + "-1(@tamborix", false},
        {hash + "-@tamborix", false},
        {hash + "-2", false},
        {hash + "@tamborix ", false},
        {hash + "@other", false},
        {upper + "@tamborix", false},
        {hash.substr(1) + "@tamborix", false},
        {"0" + hash + "@tamborix", false},
        {hash + "-4294967298@tamborix", false},  // 2 in the low 32 bits
        // The export gives no event to a record of no day.
        {event_uid(bad_day, 1), false},
    };
    for (const auto& c : cases) {
        // No record in the file is named CHANGED, so a match can come only from the UID.
        const std::vector<FoundEntry> found = {entry(record("CHANGED", "03/14", "X"), c.uid)};
        // Both copies of ANN print alike, so this shows that a UID matched but not which copy it
        // matched.
        const std::vector<std::string> expected = {c.matched ? "there 0: ANN|03/14|BIRTHDAY"
                                                             : "add CHANGED|03/14|X"};
        EXPECT_EQ(described(tally_of_file(found, file)), expected) << c.uid;
        EXPECT_EQ(described(tally(found, {bad_day, ann, ann})), expected) << c.uid;
    }
}

TEST(ImportTally, AFileLookedOverAgainIsTalliedAsItIsThen) {
    const OccasionRecord ann = record("ANN", "03/14", "BIRTHDAY");
    const OccasionRecord bob = record("BOB", "05/01", "NONE");
    const std::vector<std::string> uids = exported_uids({ann, ann});
    const std::vector<FoundEntry> found = {entry(record("ANN 2", "03/14", "X"), uids[1]),
                                           entry(bob)};
    ImportTally counting(found);
    // The source and reader end with each call while the tally lives on, so result() has to manage
    // without them.
    const auto look_over = [&](const std::string& bytes) {
        test::MemorySource source(bytes);
        RecordReader reader(source, bytes.size(), 64 * 1024);
        ReadRecords present(reader);
        counting.look_over(present);
    };
    look_over(lines_of({ann, ann, bob}));
    // The second look must start afresh. BOB, found the first time, is now to be added. The copies
    // of ANN are counted from one again; counted on, they would be the third and fourth, and the
    // UID of the second would have no match in this file.
    look_over(lines_of({ann, ann}));
    EXPECT_EQ(described(counting.result()),
              (std::vector<std::string>{"add BOB|05/01|NONE", "there 0: ANN|03/14|BIRTHDAY"}));
}

TEST(ImportTally, SkippedReasonsCountedInTheirFirstOrder) {
    EXPECT_EQ(skipped_summary({}), "skipped 0");
    EXPECT_EQ(skipped_summary({"no date", "no date"}), "skipped 2: no date");
    // The total leads, and the counts for each reason appear only when there is more than one
    // reason. "a single event" comes first because it was met first, at positions 0 and 2, which
    // gives 2 + 1 = 3.
    EXPECT_EQ(skipped_summary({"a single event", "no date", "a single event"}),
              "skipped 3: 2 a single event, 1 no date");
}

}  // namespace
}  // namespace tamborix
