/*
 * Hands records to callbacks one at a time, from a reader or from a list, and can gather them into
 * a vector. For a reader, runs of written-form lines are passed in bulk, and a record in another
 * form is read field by field between them.
 */
#include "store/present_records.h"

#include "runtime/run_time_error.h"
#include "store/file_system.h"
#include "store/unfinished_data.h"
#include "store/written_form.h"

namespace tamborix {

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
        m_reader.pass_written_records(written);
        // Checked after the pass, which may itself have reached the end.
        if (m_reader.at_end_of_data()) return;
        // A record cut off after its second field, say, raises the failure instead of being handed
        // on half filled.
        if (!read_record_into(m_reader, record))
            throw FileFailure(error::input_past_end, unfinished_data_reason(m_reader));
        read(record);
    }
}

void ListedRecords::each(const WrittenLine&, const ReadRecord& read) {
    if (m_read) return;
    // Set before the loop, so a callback that calls each again gets nothing.
    m_read = true;
    for (const OccasionRecord& record : m_records) read(record);
}

}  // namespace tamborix
