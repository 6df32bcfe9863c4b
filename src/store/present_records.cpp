#include "store/present_records.h"

#include <cstring>

#include "runtime/run_time_error.h"
#include "store/file_system.h"
#include "store/written_form.h"

namespace tamborix {

namespace {

// No name in the written form begins with a double quote, so passing the
// records not named so passes every record in that form.
constexpr std::string_view no_written_name = "\"";

// The lines of a run of whole records in the written form, one by one. No
// field holds a quote, and the quotes after a name and a date are followed
// by a comma: a line ends at the first line feed after a quote and a CR.
void each_written_line(std::string_view run, const PresentRecords::WrittenLine& written) {
    const char* start = run.data();
    const char* const end = start + run.size();
    for (const char* p = start + 2; p < end;) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        ++p;
        if (p[-2] != '\r' || p[-3] != '"') continue;
        written(std::string_view(start, static_cast<std::size_t>(p - start)));
        start = p;
        p += 2;
    }
}

}  // namespace

std::vector<OccasionRecord> PresentRecords::all() {
    std::vector<OccasionRecord> records;
    OccasionRecord record;
    each(
        [&](std::string_view line) {
            fields_of_written_line(line, record);
            records.push_back(record);
        },
        [&](const OccasionRecord& read) { records.push_back(read); });
    return records;
}

void fields_of_written_line(std::string_view line, OccasionRecord& record) {
    // "name","date","occasion" CR LF, no quote inside a field.
    const std::size_t name_end = line.find('"', 1);
    const std::size_t date_end = line.find('"', name_end + 3);
    const auto set = [](BasicString& field, std::string_view bytes) {
        field.clear();
        field.append(bytes);
    };
    set(record.name, line.substr(1, name_end - 1));
    set(record.date, line.substr(name_end + 3, date_end - name_end - 3));
    set(record.occasion, line.substr(date_end + 3, line.size() - 3 - date_end - 3));
}

void ReadRecords::each(const WrittenLine& written, const ReadRecord& read) {
    OccasionRecord record;
    for (;;) {
        m_reader.pass_records_not_named(
            no_written_name, no_written_name.size(),
            [&](std::string_view run) { each_written_line(run, written); });
        if (m_reader.at_end_of_data()) return;
        if (!read_record_into(m_reader, record))
            throw FileFailure(error::input_past_end, "its last line is not complete");
        read(record);
    }
}

void ListedRecords::each(const WrittenLine&, const ReadRecord& read) {
    if (m_read) return;
    m_read = true;
    for (const OccasionRecord& record : m_records) read(record);
}

}  // namespace tamborix
