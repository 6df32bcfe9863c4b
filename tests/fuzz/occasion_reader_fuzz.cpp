// Any bytes as an occasion file: the reader ends with whole records or with
// an incomplete field, reads the same whatever its block size, and every
// record it gives, written again, reads back as its storable form.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_line.h"
#include "store/record_reader.h"

namespace {

using tamborix::BasicString;
using tamborix::OccasionRecord;
using tamborix::RecordReader;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Hands out the bytes themselves, so a read past them is caught.
class Bytes final : public tamborix::ByteSource {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        if (offset >= m_size) return 0;
        const std::size_t n = std::min<std::size_t>(size, m_size - offset);
        std::memcpy(buffer, m_data + offset, n);
        return n;
    }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

struct Outcome {
    std::vector<OccasionRecord> records;
    bool incomplete = false;
    bool operator==(const Outcome&) const = default;
};

// The program's reading loop. Every field read takes at least one byte, so
// more reads than bytes and the failing one means the reader stands still.
Outcome read_all(const std::uint8_t* data, std::size_t size, std::size_t block_size) {
    Bytes source(data, size);
    RecordReader reader(source, size, block_size);
    Outcome outcome;
    std::size_t fields = 0;
    while (!reader.at_end_of_data()) {
        OccasionRecord record;
        for (BasicString* field : {&record.name, &record.date, &record.occasion}) {
            if (++fields > size + 1) fail("a field read took no byte");
            auto value = reader.read_field();
            if (!value) {
                outcome.incomplete = true;
                return outcome;
            }
            if (value->size() > RecordReader::max_field) fail("field longer than 255 bytes");
            *field = std::move(*value);
        }
        outcome.records.push_back(std::move(record));
    }
    if (reader.read_field() || !reader.at_end_of_data()) fail("the end of data was consumed");
    return outcome;
}

Outcome read_all(std::string_view bytes, std::size_t block_size) {
    return read_all(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), block_size);
}

OccasionRecord storable(const OccasionRecord& r) {
    return {tamborix::storable_field(r.name), tamborix::storable_field(r.date),
            tamborix::storable_field(r.occasion)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const Outcome standard = read_all(data, size, 128);
    if (!(read_all(data, size, 1 << 16) == standard)) fail("block sizes 128 and 65536 differ");
    if (!(read_all(data, size, 7) == standard)) fail("block sizes 128 and 7 differ");

    // Each record written alone and all of them in a row read back as
    // stored, with nothing left over.
    std::string file;
    Outcome want;
    for (const OccasionRecord& r : standard.records) {
        const std::string line = tamborix::encode_record_line(r);
        if (line != tamborix::encode_record_line(storable(r))) fail("storing is not idempotent");
        const Outcome alone = read_all(line, 128);
        if (alone.incomplete || alone.records.size() != 1 || !(alone.records[0] == storable(r)))
            fail("a written record does not read back as stored");
        file += line;
        want.records.push_back(storable(r));
    }
    if (!(read_all(file, 128) == want)) fail("written records do not read back in step");
    return 0;
}
