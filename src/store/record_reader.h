// Reading fields from the occasion file as it streams past in blocks. The
// data ends at the first byte 26 or at the end of the file; the reader never
// consumes that end, so every later read meets it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/basic_string.h"
#include "store/occasion_record.h"
#include "store/record_grammar.h"

namespace tamborix {

struct WrittenRecord;

// Where the bytes come from: a file, or memory in tests.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to size bytes at offset; fewer only at the end. Failures raise.
    virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) = 0;
};

class RecordReader {
  public:
    static constexpr std::size_t max_field = max_read_field;

    // Reads the first block at once.
    RecordReader(ByteSource& source, std::uint64_t length_at_open, std::size_t block_size);

    bool at_end_of_data();
    // The next field, or nothing when the data ends before it is complete.
    std::optional<BasicString> read_field();
    // The same into a string that is reused from field to field; false when
    // the data ends before the field is complete.
    bool read_field_into(BasicString& field);
    // Passes over the records in the written form whose date does not begin
    // with `month`, up to the first record that may be listed or is in
    // another form; reading on from there gives what reading every record
    // would have given.
    void pass_records_outside_month(std::string_view month);
    // The same, passing the month's records in the written form too, each
    // handed to `of_month` as it lies in the block (valid during the call).
    void pass_records_outside_month(std::string_view month,
                                    const std::function<void(const WrittenRecord&)>& of_month);
    // The same for dates outside a set of months, stopping also at every
    // date that names no day (month_scan.h).
    void pass_days_outside_months(std::uint16_t months);
    // The same over the records in the written form whose name's first
    // `width` bytes (the whole name when shorter) are not `prefix`; their
    // bytes, exactly as read, go to `passed` in runs of whole lines, each
    // valid during the call.
    void pass_records_not_named(std::string_view prefix, std::size_t width,
                                const std::function<void(std::string_view)>& passed);
    // Hands every record in the written form to `written`, as it lies in
    // the block (valid during the call), up to the first in another form.
    void pass_written_records(const std::function<void(const WrittenRecord&)>& written);

    // Whether every byte up to the length at open has been read: the reader
    // never reads an end mark, so there was none.
    bool read_to_length() const { return offset() == m_length_at_open; }
    // The file offset of the next unread byte.
    std::uint64_t offset() const { return m_block_offset + m_index; }
    // Where the bytes come from, and how far they are read: a second reader
    // of them reads the same data.
    ByteSource& source() const { return m_source; }
    std::uint64_t length_at_open() const { return m_length_at_open; }
    // The bytes read since `start` (an earlier offset()), while they are
    // all still in the block; nothing once the block has moved past them.
    std::optional<std::string_view> bytes_since(std::uint64_t start) const;

  private:
    static constexpr int end_of_data = -1;

    void read_block();
    int peek();
    void consume() { ++m_index; }
    void separator_step();
    template <typename IsStop>
    void take_run(BasicString& field, IsStop is_stop);
    template <typename Pass, typename Passed>
    void pass_block_by_block(Pass pass, Passed passed);

    ByteSource& m_source;
    std::uint64_t m_length_at_open;
    std::uint64_t m_position = 0;      // offset of the next block
    std::uint64_t m_block_offset = 0;  // offset of the block's first byte
    std::vector<unsigned char> m_block;
    std::size_t m_block_size;
    std::size_t m_filled = 0;  // bytes of the block in use, the end mark included
    std::size_t m_index = 0;   // next unread byte of the block
    // The block's first end mark, or m_filled; not_looked_for until needed.
    static constexpr std::size_t not_looked_for = static_cast<std::size_t>(-1);
    std::size_t m_data_end = not_looked_for;
};

// The three fields of the next record, in the order name, date, occasion;
// false when the data ends before the record is complete.
bool read_record_into(RecordReader& reader, OccasionRecord& record);

}  // namespace tamborix
