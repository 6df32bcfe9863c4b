// Any bytes as an occasion file, any month and any block size: the listing
// that passes over records of other months on their raw bytes shows the
// same records, and fails at the same record, as reading every record.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_reader.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

class Bytes final : public tamborix::ByteSource {
  public:
    explicit Bytes(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        if (offset >= m_bytes.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return n;
    }

  private:
    std::string_view m_bytes;
};

struct Listing {
    std::vector<std::string> fields;  // three a listed record
    bool incomplete = false;
    bool operator==(const Listing&) const = default;
};

Listing list(std::string_view bytes, std::size_t block_size, std::string_view month, bool pass) {
    Bytes source(bytes);
    tamborix::RecordReader reader(source, bytes.size(), block_size);
    Listing listing;
    tamborix::BasicString name, date, occasion;
    for (std::size_t records = 0;; ++records) {
        if (records > bytes.size()) fail("a record took no byte");
        if (pass) reader.pass_records_outside_month(month);
        if (reader.at_end_of_data()) break;
        if (!reader.read_field_into(name) || !reader.read_field_into(date) ||
            !reader.read_field_into(occasion)) {
            listing.incomplete = true;
            break;
        }
        if (date.bytes().substr(0, 2) == month)
            for (const auto* field : {&name, &date, &occasion})
                listing.fields.push_back(field->str());
    }
    if (!reader.at_end_of_data()) fail("the end of data was consumed");
    return listing;
}

}  // namespace

// The first byte chooses the block size, the second the month's length (0
// to 2) and the bytes after it the month; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 16) return 0;
    const std::size_t block_size = data[0] == 255 ? 65536 : data[0] + 1u;
    const std::size_t month_length = std::min<std::size_t>(data[1] % 3, size - 2);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::string_view month = all.substr(2, month_length);
    const std::string_view file = all.substr(2 + month_length);
    if (!(list(file, block_size, month, true) == list(file, block_size, month, false)))
        fail("passing over other months changed the listing");
    return 0;
}
