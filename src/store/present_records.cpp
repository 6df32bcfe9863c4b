#include "store/present_records.h"

#include "runtime/run_time_error.h"
#include "store/file_system.h"
#include "store/unfinished_data.h"
#include "store/written_form.h"

namespace tamborix {

namespace {

// No name in the written form begins with a double quote, so passing the
// records not named so passes every record in that form.
constexpr std::string_view no_written_name = "\"";

// The records of a run of whole lines in the written form, one by one. No
// field holds a quote: a line's quotes are its fields' bounds.
void each_written_record(std::string_view run, const PresentRecords::WrittenLine& written) {
    const char* const end = run.data() + run.size();
    written_form::QuoteStream quotes(run.data(), end);
    const auto field = [](const char* open, const char* close) {
        return std::string_view(open + 1, static_cast<std::size_t>(close - open - 1));
    };
    for (const char* line = run.data(); line < end;) {
        quotes.skip();  // the name's opening quote, at `line`
        const char* const name_end = quotes.next(end);
        quotes.skip();  // the date's opening quote, after the comma
        const char* const date_end = quotes.next(end);
        quotes.skip();
        const char* const occasion_end = quotes.next(end);
        const char* const next = occasion_end + 3;  // after CR LF
        written({std::string_view(line, static_cast<std::size_t>(next - line)),
                 field(line, name_end), field(name_end + 2, date_end),
                 field(date_end + 2, occasion_end)});
        line = next;
    }
}

}  // namespace

std::vector<OccasionRecord> PresentRecords::all() {
    std::vector<OccasionRecord> records;
    OccasionRecord record;
    each(
        [&](const WrittenRecord& written) {
            fields_of_written_record(written, record);
            records.push_back(record);
        },
        [&](const OccasionRecord& read) { records.push_back(read); });
    return records;
}

void fields_of_written_record(const WrittenRecord& written, OccasionRecord& record) {
    const auto set = [](BasicString& field, std::string_view bytes) {
        field.clear();
        field.append(bytes);
    };
    set(record.name, written.name);
    set(record.date, written.date);
    set(record.occasion, written.occasion);
}

void ReadRecords::each(const WrittenLine& written, const ReadRecord& read) {
    OccasionRecord record;
    for (;;) {
        m_reader.pass_records_not_named(
            no_written_name, no_written_name.size(),
            [&](std::string_view run) { each_written_record(run, written); });
        if (m_reader.at_end_of_data()) return;
        if (!read_record_into(m_reader, record))
            throw FileFailure(error::input_past_end, unfinished_data_reason(m_reader));
        read(record);
    }
}

void ListedRecords::each(const WrittenLine&, const ReadRecord& read) {
    if (m_read) return;
    m_read = true;
    for (const OccasionRecord& record : m_records) read(record);
}

}  // namespace tamborix
