/*
 * Writes a record as its line and checks bytes against that line without building it. Both must
 * agree on what is storable: the writer alters a field where needed, while the check accepts only
 * fields that need no altering.
 */
#include "store/record_line.h"

#include <algorithm>

namespace tamborix {

BasicString storable_field(const BasicString& field) {
    std::string stored;
    stored.reserve(field.size());
    for (const char c : field.bytes()) {
        // Counts stored bytes, not bytes read: a field of 255 bytes with one end mark among them
        // keeps the other 254.
        if (stored.size() == max_stored_field) break;
        if (static_cast<unsigned char>(c) == end_mark) continue;
        stored.push_back(c == '"' ? '\'' : c);
    }
    return BasicString(stored);
}

std::string encode_record_line(const OccasionRecord& record) {
    std::string line;
    const BasicString* fields[] = {&record.name, &record.date, &record.occasion};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) line.push_back(',');
        line.push_back('"');
        line += storable_field(*fields[i]).bytes();
        line.push_back('"');
    }
    line += "\r\n";
    return line;
}

namespace {

// Takes `expected` off the front of `bytes`, if it is there.
bool take(std::string_view& bytes, std::string_view expected) {
    // Short runs: compared in place rather than through a call.
    if (bytes.size() < expected.size() ||
        !std::equal(expected.begin(), expected.end(), bytes.begin()))
        return false;
    bytes.remove_prefix(expected.size());
    return true;
}

}  // namespace

bool is_record_line(std::string_view bytes, const OccasionRecord& record) {
    const std::string_view fields[] = {record.name.bytes(), record.date.bytes(),
                                       record.occasion.bytes()};
    // Entry i stands before field i and the last closes the line, so three empty fields make 10
    // bytes.
    const std::string_view separators[] = {"\"", "\",\"", "\",\"", "\"\r\n"};
    for (std::size_t i = 0; i < 3; ++i)
        if (!stores_unchanged(fields[i]) || !take(bytes, separators[i]) || !take(bytes, fields[i]))
            return false;
    // Bytes left over after the line ending make the answer false.
    return take(bytes, separators[3]) && bytes.empty();
}

}  // namespace tamborix
