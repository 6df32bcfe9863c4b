#include "store/record_line.h"

namespace tamborix {

BasicString storable_field(const BasicString& field) {
    std::string stored;
    stored.reserve(field.size());
    for (const char c : field.bytes()) {
        if (stored.size() == max_stored_field) break;
        if (c == '\x1a') continue;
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

}  // namespace tamborix
