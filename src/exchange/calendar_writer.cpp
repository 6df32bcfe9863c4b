#include "exchange/calendar_writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exchange/calendar_fields.h"
#include "exchange/cp437_text.h"
#include "exchange/imported_occasion.h"
#include "runtime/civil_date.h"
#include "runtime/fnv_hash.h"
#include "store/record_grammar.h"
#include "store/record_line.h"

namespace tamborix {
namespace {

// The year the events start in: a leap year, so 29 February is a day of it.
constexpr std::string_view first_year = "2000";

// Calendar lines are folded to at most 75 octets, the blank that starts a
// continuation included.
constexpr std::size_t fold_width = 75;

constexpr std::string_view calendar_end = "END:VCALENDAR\r\n";

// Each byte's UTF-8, looked up instead of converted: the export converts
// every field of every record.
struct Utf8Glyph {
    std::array<char, 4> bytes{};
    std::size_t size = 0;
};

const std::array<Utf8Glyph, 256>& utf8_glyphs() {
    static const std::array<Utf8Glyph, 256> glyphs = [] {
        std::array<Utf8Glyph, 256> table;
        for (unsigned code = 0; code < 256; ++code) {
            const std::string utf8 = utf8_from_cp437(std::string(1, static_cast<char>(code)));
            utf8.copy(table[code].bytes.data(), table[code].bytes.size());
            table[code].size = utf8.size();
        }
        return table;
    }();
    return glyphs;
}

void append_utf8(std::string_view cp437, std::string& out) {
    const auto& glyphs = utf8_glyphs();
    out.resize(3 * cp437.size());  // no glyph is longer
    char* to = out.data();
    for (const char c : cp437) {
        const Utf8Glyph& g = glyphs[static_cast<unsigned char>(c)];
        to[0] = g.bytes[0];
        to[1] = g.bytes[1];
        to[2] = g.bytes[2];
        to += g.size;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// A field as the entry screen would store it, blanks around it dropped;
// `held` keeps it when it had to be changed further, which few fields do.
std::string_view entered(std::string_view field, BasicString& held) {
    std::string_view bytes = field;
    const std::size_t start = bytes.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) return {};
    bytes = bytes.substr(start, bytes.find_last_not_of(" \t\n") + 1 - start);
    if (stores_unchanged(bytes)) return bytes;
    held = entered_field(field);
    return held.bytes();
}

// Whether the value holds a byte to escape: a backslash, and with
// `separators` a comma or semicolon. Looked for 16 bytes at a time, as every
// value of every event is looked through.
bool has_escaped(std::string_view value, bool separators) {
    const char* p = value.data();
    const char* const end = p + value.size();
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i comma = _mm_set1_epi8(separators ? ',' : '\\');
    const __m128i semicolon = _mm_set1_epi8(separators ? ';' : '\\');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(
            _mm_cmpeq_epi8(bytes, backslash),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, semicolon)));
        if (_mm_movemask_epi8(hits) != 0) return true;
    }
#endif
    for (; p < end; ++p)
        if (*p == '\\' || (separators && (*p == ',' || *p == ';'))) return true;
    return false;
}

// The hash of the record's line as stored, built only for the few records
// whose fields storing changes.
std::uint64_t line_hash(const OccasionRecord& record) {
    const std::string_view name = record.name.bytes(), date = record.date.bytes(),
                           occasion = record.occasion.bytes();
    if (!stores_unchanged(name) || !stores_unchanged(date) || !stores_unchanged(occasion))
        return fnv1a(encode_record_line(record));
    std::uint64_t hash = fnv1a("\"");
    hash = fnv1a(name, hash);
    hash = fnv1a("\",\"", hash);
    hash = fnv1a(date, hash);
    hash = fnv1a("\",\"", hash);
    hash = fnv1a(occasion, hash);
    return fnv1a("\"\r\n", hash);
}

void append_uid(std::uint64_t hash, int copy, std::string& text) {
    static constexpr char hex[] = "0123456789abcdef";
    char digits[16];
    for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = hex[hash & 0xF];
    text.append(digits, sizeof digits);
    if (copy > 1) {
        char number[12];
        const auto end = std::to_chars(number, number + sizeof number, copy).ptr;
        text.push_back('-');
        text.append(number, end);
    }
    text.append("@tamborix");
}

void append_two_digits(int value, std::string& text) {
    text.push_back(static_cast<char>('0' + value / 10));
    text.push_back(static_cast<char>('0' + value % 10));
}

// Where the next folded part of `line`, which ends in CR LF, ends: the
// whole of a line shorter than the fold width; else just after the last
// blank, colon or semicolon of a full part, or failing one at the last start
// of a UTF-8 character, so that no character is cut. A cut that would part
// the CR from its LF takes the whole line instead.
std::size_t fold_part(std::string_view line) {
    if (line.size() < fold_width) return line.size();
    for (std::size_t at = fold_width - 2; at > 0; --at)
        if (line[at] == ' ' || line[at] == ':' || line[at] == ';') return at + 1;
    for (std::size_t at = fold_width - 1; at > 0; --at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
        return at == line.size() - 1 ? line.size() : at;
    }
    return fold_width - 1;
}

}  // namespace

CalendarWriter::CalendarWriter(std::time_t now, std::size_t most_records) : m_copies(most_records) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "DTSTAMP:%Y%m%dT%H%M%SZ\r\n", &utc);
    m_stamp_line = stamp;
}

std::string CalendarWriter::header() {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tamborix//occasions//EN\r\n"
           "CALSCALE:GREGORIAN\r\n";
}

std::string CalendarWriter::footer() {
    return std::string(calendar_end);
}

void CalendarWriter::append_property(std::string_view name, std::string_view value,
                                     bool escape_separators, std::string& text) {
    // A backslash escapes in every value; a comma or semicolon would part a
    // text value in two.
    const auto escaped = [escape_separators](char c) {
        return c == '\\' || (escape_separators && (c == ',' || c == ';'));
    };
    const bool escapes = has_escaped(value, escape_separators);
    if (!escapes && name.size() + 1 + value.size() + 2 < fold_width) {
        text.append(name).append(1, ':').append(value).append("\r\n");
        return;
    }
    m_line.assign(name).push_back(':');
    for (const char c : value) {
        if (escaped(c)) m_line.push_back('\\');
        m_line.push_back(c);
    }
    m_line.append("\r\n");
    std::string_view rest = m_line;
    for (bool first = true; !rest.empty(); first = false) {
        if (!first) text.append("\r\n ");
        const std::size_t part = fold_part(rest);
        text.append(rest.substr(0, part));
        rest.remove_prefix(part);
    }
}

// A record's line in the written form is what storing its fields gives:
// its hash is the hash of its bytes.
void CalendarWriter::note_event(const OccasionRecord& record) {
    if (month_day_of(record.date.bytes())) m_copies.note(line_hash(record));
}

void CalendarWriter::note_event(const WrittenRecord& record) {
    if (month_day_of(record.date)) m_copies.note(fnv1a(record.line));
}

bool CalendarWriter::append_event(const OccasionRecord& record, std::string& text) {
    return append_fields(record.name.bytes(), record.date.bytes(), record.occasion.bytes(),
                         line_hash(record), text);
}

bool CalendarWriter::append_event(const WrittenRecord& record, std::string& text) {
    return append_fields(record.name, record.date, record.occasion, fnv1a(record.line), text);
}

bool CalendarWriter::append_fields(std::string_view name, std::string_view date,
                                   std::string_view occasion, std::uint64_t hash,
                                   std::string& text) {
    const auto day = month_day_of(date);
    if (!day) return false;

    text.append("BEGIN:VEVENT\r\nUID:");
    append_uid(hash, m_copies.next(hash), text);
    text.append("\r\n").append(m_stamp_line).append("DTSTART;VALUE=DATE:").append(first_year);
    append_two_digits(static_cast<int>(static_cast<unsigned>(day->month())), text);
    append_two_digits(static_cast<int>(static_cast<unsigned>(day->day())), text);
    // 29 February falls on the last day of February: the 28th in the years
    // without a 29th.
    text.append(*day == std::chrono::February / 29
                    ? "\r\nRRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\n"
                    : "\r\nRRULE:FREQ=YEARLY\r\n");

    // The fields as reading them back gives them: calendar readers drop the
    // blanks around a value, and so does the import.
    BasicString held_name, held_occasion;
    append_utf8(entered(name, held_name), m_name);
    append_utf8(entered(occasion, held_occasion), m_occasion);
    if (m_occasion.empty() || m_occasion == "NONE") {
        if (!m_name.empty()) append_property("SUMMARY", m_name, true, text);
    } else {
        const std::size_t name_size = m_name.size();
        m_name.append(": ").append(m_occasion);
        append_property("SUMMARY", m_name, true, text);
        m_name.resize(name_size);
    }
    text.append("TRANSP:TRANSPARENT\r\n");
    // A property with an empty value is no property: an empty field is left out.
    if (!m_name.empty()) append_property(name_property, m_name, false, text);
    if (!m_occasion.empty()) append_property(occasion_property, m_occasion, false, text);
    text.append("END:VEVENT\r\n");
    return true;
}

std::string event_uid(const OccasionRecord& record, int copy) {
    std::string uid;
    append_uid(line_hash(record), copy, uid);
    return uid;
}

ExportedCalendar calendar_of(const std::vector<OccasionRecord>& records, std::time_t now) {
    ExportedCalendar exported;
    CalendarWriter writer(now, records.size());
    for (const OccasionRecord& record : records) writer.note_event(record);
    exported.text = CalendarWriter::header();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!writer.append_event(records[i], exported.text)) exported.left_out.push_back(i);
    exported.text += CalendarWriter::footer();
    return exported;
}

}  // namespace tamborix
