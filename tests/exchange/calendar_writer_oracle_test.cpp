// The calendar writer's events against the same events built and printed by
// libical, byte for byte, over records of every kind: fields near the fold
// width in characters of one, two and three UTF-8 bytes, the characters that
// are escaped or preferred as fold points, every date form and repeated
// records.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exchange/calendar_writer.h"
#include "libical_calendar_writer.h"
#include "store/record_line.h"

namespace tamborix {
namespace {

constexpr std::time_t made_at = 1798675200;  // 31 December 2026, midnight UTC

// The UID as the oracle's own count: FNV-1a, 64 bits, over the stored line,
// "-n" for the n-th copy.
class OracleUids {
  public:
    std::string next(const OccasionRecord& record) {
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (const char c : encode_record_line(record)) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        const int copy = ++m_copies[hash];
        return std::string(hex) + (copy > 1 ? "-" + std::to_string(copy) : "") + "@tamborix";
    }

  private:
    std::map<std::uint64_t, int> m_copies;
};

std::size_t first_difference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

// libical's event with its one malformed fold mended: a line whose last
// part is 73 bytes without a blank, colon or semicolon is cut between its
// CR and its LF, a lone CR ending a line; the writer keeps that part whole.
std::string mended(std::string event) {
    for (std::size_t at; (at = event.find("\r\r\n \n")) != std::string::npos;)
        event.replace(at, 5, "\r\n");
    return event;
}

// Each record through both writers, the oracle's UIDs counted alongside.
void expect_libical_bytes(const std::vector<OccasionRecord>& records) {
    CalendarWriter writer(made_at, records.size());
    for (const OccasionRecord& r : records) writer.note_event(r);
    OracleUids uids;
    std::string text = "unchanged";
    for (const OccasionRecord& r : records) {
        std::string expected = libical_event(r, "", made_at);
        if (!expected.empty()) {
            expected = mended(libical_event(r, uids.next(r), made_at));
            expected.insert(0, "unchanged");
        } else {
            expected = "unchanged";
        }
        text.resize(std::string("unchanged").size());
        writer.append_event(r, text);
        ASSERT_EQ(text, expected) << "first difference at byte " << first_difference(text, expected)
                                  << " of the event of " << ::testing::PrintToString(r.name.str())
                                  << ", " << ::testing::PrintToString(r.date.str()) << ", "
                                  << ::testing::PrintToString(r.occasion.str());
    }
}

TEST(CalendarWriterOracle, TheHeaderIsLibicals) {
    EXPECT_EQ(CalendarWriter::header(), libical_calendar_header());
}

TEST(CalendarWriterOracle, FieldsAroundTheFoldWidthFoldAsLibicalFoldsThem) {
    // Fillers of one, two and three bytes, the escaped characters and the
    // fold points, alone and after a start of ASCII that shifts the fold.
    const std::vector<std::string> fillers = {"A", "\x81", "\xc4",  "\\",        ",",   ";",   ":",
                                              " ", "\"",   "AB CD", "\x81\xc4;", "A\\", "\xff"};
    std::vector<OccasionRecord> records;
    for (const std::string& filler : fillers) {
        for (std::size_t length = 20; length <= 90; ++length) {
            for (const char* start : {"", "X", "XY"}) {
                std::string field = start;
                while (field.size() < length) field += filler;
                records.push_back({BasicString(field), BasicString("03/14"), BasicString("NONE")});
                records.push_back({BasicString("ANN"), BasicString("12/31"), BasicString(field)});
                records.push_back({BasicString(field), BasicString("02/29"), BasicString(field)});
            }
        }
        std::string longest;
        while (longest.size() < 255) longest += filler;
        longest.resize(255);
        records.push_back({BasicString(longest), BasicString("07/04"), BasicString(longest)});
    }
    expect_libical_bytes(records);
}

TEST(CalendarWriterOracle, RandomRecordsGiveLibicalsBytes) {
    std::mt19937 random(20261225);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const std::string special = "\\,;: \"\x1a\t\n\xff\x81\xc4'";
    const auto field = [&] {
        static constexpr unsigned lengths[] = {0, 1, 4, 12, 30, 60, 70, 74, 75, 76, 80, 150, 255};
        const unsigned length = lengths[below(std::size(lengths))] + below(3);
        std::string bytes;
        for (unsigned i = 0; i < length; ++i) {
            const unsigned kind = below(4);
            if (kind == 0)
                bytes.push_back(special[below(static_cast<unsigned>(special.size()))]);
            else if (kind == 1)
                bytes.push_back(static_cast<char>(0x80 + below(128)));
            else if (kind == 2)
                bytes.push_back(static_cast<char>(1 + below(255)));
            else
                bytes.push_back(static_cast<char>(' ' + below(95)));
        }
        return bytes.substr(0, 255);
    };
    const std::vector<std::string> dates = {"02/29", "02/28", "02/31",  "1/05",   "00/00",
                                            "13/01", "",      " 03/14", "03/14 ", "12/31",
                                            "01/01", "04/31", "06/30",  "3/4",    "03-14"};
    const auto date = [&]() -> std::string {
        if (below(3) == 0) return dates[below(static_cast<unsigned>(dates.size()))];
        char text[6];
        std::snprintf(text, sizeof text, "%02u/%02u", 1 + below(12), 1 + below(31));
        return text;
    };
    std::vector<OccasionRecord> records;
    for (int i = 0; i < 4000; ++i) {
        if (!records.empty() && below(8) == 0) {
            records.push_back(records[below(static_cast<unsigned>(records.size()))]);
            continue;
        }
        const unsigned occasion_kind = below(6);
        const std::string occasion = occasion_kind == 0   ? "NONE"
                                     : occasion_kind == 1 ? "  NONE "
                                                          : field();
        records.push_back({BasicString(field()), BasicString(date()), BasicString(occasion)});
    }
    expect_libical_bytes(records);
}

}  // namespace
}  // namespace tamborix
