// A redo record: the bytes an append puts into the occasion file and the
// offset they go at, the file ending after them, kept in a scratch file
// while the append is under way.
// Applying it again is harmless, so a record found after a power cut is
// applied whether or not the append got to the disk. Its form is checked
// whole (its length and a checksum of everything before the checksum), so
// a record cut short or torn, or a file of any other kind under the same
// name, is never taken for one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

struct RedoRecord {
    std::string file_name;  // the file it is for, in the record's own directory
    std::uint64_t offset = 0;
    std::string bytes;
    std::uint64_t old_length = 0;  // the file's length before the append
    std::uint64_t before_sum = 0;  // of the bytes before the offset (see redo_record_for)
    friend bool operator==(const RedoRecord&, const RedoRecord&) = default;
};

// The record of `bytes` going at `offset` into a file of `old_length`
// bytes, `before` being the last bytes that end at the offset (as many as
// an append record takes, append_context).
RedoRecord redo_record_for(std::string file_name, std::uint64_t offset, std::uint64_t old_length,
                           std::string_view before, std::string bytes);

std::string encode_redo_record(const RedoRecord& record);
// Nothing unless `bytes` are exactly one record as encode_redo_record writes it.
std::optional<RedoRecord> decode_redo_record(std::string_view bytes);

// Whether a file that begins with `head` (its first redo_head_size bytes,
// fewer when it is shorter) and has `length` bytes could hold a record, so
// that a large file of another kind is never read whole.
inline constexpr std::size_t redo_head_size = 48;
bool could_be_redo_record(std::string_view head, std::uint64_t length);

// Whether the record was made for a file of this length, ending in
// `before` at the record's offset (as redo_record_for takes them): one its
// append could have left, and no other file put under the name since.
bool redo_record_fits(const RedoRecord& record, std::uint64_t file_length, std::string_view before);

}  // namespace tamborix
