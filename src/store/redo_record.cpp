// The layout: an eight-byte tag; the lengths of the file name and of the
// bytes, the offset, the file's old length and the checksum of the bytes
// before the offset, as eight-byte little-endian numbers; the name; the
// bytes; then a 64-bit FNV-1a checksum of all that precedes it.
#include "store/redo_record.h"

#include <algorithm>

#include "runtime/fnv_hash.h"

namespace tamborix {

namespace {

constexpr std::string_view tag = "TBXREDO2";
constexpr std::size_t number_size = 8;
constexpr std::size_t head_size = tag.size() + 5 * number_size;
static_assert(head_size == redo_head_size);

void put_number(std::string& out, std::uint64_t n) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

std::uint64_t number_at(std::string_view bytes, std::size_t at) {
    std::uint64_t n = 0;
    for (int i = 7; i >= 0; --i)
        n = n << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return n;
}

std::uint64_t checksum(std::string_view bytes) {
    return fnv1a(bytes);
}

}  // namespace

RedoRecord redo_record_for(std::string file_name, std::uint64_t offset, std::uint64_t old_length,
                           std::string_view before, std::string bytes) {
    return {std::move(file_name), offset, std::move(bytes), old_length, fnv1a(before)};
}

std::string encode_redo_record(const RedoRecord& record) {
    std::string out(tag);
    put_number(out, record.file_name.size());
    put_number(out, record.bytes.size());
    put_number(out, record.offset);
    put_number(out, record.old_length);
    put_number(out, record.before_sum);
    out += record.file_name;
    out += record.bytes;
    put_number(out, checksum(out));
    return out;
}

bool could_be_redo_record(std::string_view head, std::uint64_t length) {
    if (head.size() < head_size || head.substr(0, tag.size()) != tag) return false;
    const std::uint64_t name = number_at(head, tag.size());
    const std::uint64_t bytes = number_at(head, tag.size() + number_size);
    // Compared without sums that could wrap.
    return length >= head_size + number_size && name <= length && bytes <= length &&
           name + bytes == length - head_size - number_size;
}

std::optional<RedoRecord> decode_redo_record(std::string_view bytes) {
    if (!could_be_redo_record(bytes.substr(0, head_size), bytes.size())) return std::nullopt;
    const std::size_t body = bytes.size() - number_size;
    if (number_at(bytes, body) != checksum(bytes.substr(0, body))) return std::nullopt;
    const auto name = static_cast<std::size_t>(number_at(bytes, tag.size()));
    return RedoRecord{std::string(bytes.substr(head_size, name)),
                      number_at(bytes, tag.size() + 2 * number_size),
                      std::string(bytes.substr(head_size + name, body - head_size - name)),
                      number_at(bytes, tag.size() + 3 * number_size),
                      number_at(bytes, tag.size() + 4 * number_size)};
}

bool redo_record_fits(const RedoRecord& record, std::uint64_t file_length,
                      std::string_view before) {
    // Compared without sums that could wrap.
    const std::uint64_t longest =
        std::max(record.old_length,
                 record.offset + std::min<std::uint64_t>(record.bytes.size(), ~record.offset));
    return file_length >= record.offset && file_length <= longest &&
           fnv1a(before) == record.before_sum;
}

}  // namespace tamborix
