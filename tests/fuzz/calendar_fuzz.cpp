// Any bytes twice over: as a calendar, which is refused or gives records
// the occasion file holds as they are, dated by a day of the calendar; and
// as records, whose exported calendar reads back as the same records.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/calendar_reader.h"
#include "exchange/calendar_writer.h"
#include "exchange/format_error.h"
#include "exchange/imported_occasion.h"
#include "runtime/civil_date.h"
#include "store/record_line.h"

namespace {

// A fixed day, so that a run reads the same bytes the same way.
constexpr std::chrono::year_month_day today{std::chrono::year{2026}, std::chrono::December,
                                            std::chrono::day{31}};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void read_as_calendar(std::string_view bytes) {
    tamborix::ImportBatch batch;
    try {
        batch = tamborix::occasions_of_calendar(bytes, today);
    } catch (const tamborix::FormatError&) {
        return;
    }
    for (const auto& o : batch.occasions) {
        if (o.record.name.empty()) fail("an occasion without a name");
        if (!tamborix::month_day_of(o.record.date.bytes())) fail("a date that names no day");
        for (const auto* field : {&o.record.name, &o.record.occasion})
            if (!(tamborix::storable_field(*field) == *field))
                fail("a field the file would change");
    }
}

// Records from the bytes: fields separated by byte 0, three to a record;
// the date is made from two bytes so that most name a day.
std::vector<tamborix::OccasionRecord> records_of(std::string_view bytes) {
    std::vector<tamborix::OccasionRecord> records;
    std::vector<std::string> fields;
    std::string field;
    for (const char c : bytes) {
        if (c == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    fields.push_back(field);
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        std::string date = fields[i + 1];
        if (date.size() == 2) {
            const unsigned month = static_cast<unsigned char>(date[0]) % 12 + 1;
            const unsigned day = static_cast<unsigned char>(date[1]) % 29 + 1;
            date = tamborix::date_field_of(std::chrono::month{month} / std::chrono::day{day});
        }
        const auto cut = [](const std::string& f) {
            return tamborix::storable_field(
                tamborix::BasicString(std::string_view(f).substr(0, 300)));
        };
        records.push_back(
            {cut(fields[i]), tamborix::BasicString(date.substr(0, 10)), cut(fields[i + 2])});
    }
    return records;
}

void export_and_read_back(std::string_view bytes) {
    const auto records = records_of(bytes);
    const tamborix::ExportedCalendar calendar = tamborix::calendar_of(records, 1798675200);
    const tamborix::ImportBatch back = tamborix::occasions_of_calendar(calendar.text, today);
    std::vector<tamborix::OccasionRecord> expected;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!tamborix::month_day_of(records[i].date.bytes())) continue;
        const tamborix::OccasionRecord entered = tamborix::entered_record(records[i]);
        if (!entered.name.empty()) expected.push_back(entered);
    }
    std::vector<tamborix::OccasionRecord> got;
    for (const auto& o : back.occasions) got.push_back(o.record);
    if (got != expected) fail("an exported calendar does not read back as its records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read_as_calendar(bytes);
    export_and_read_back(bytes);
    return 0;
}
