// The text: "TBX1", then the offset, the length and the two checksums in
// lower-case hexadecimal, then the file's name, one blank between each. It
// stays under 60 bytes for the occasion file, short enough for the common
// file systems to keep it inside the link itself.
#include "store/append_record.h"

#include <charconv>

#include "runtime/fnv_hash.h"

namespace tamborix {

namespace {

constexpr std::string_view tag = "TBX1";

void put_hex(std::string& out, std::uint64_t n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n, 16).ptr;
    out.append(digits, end);
    out.push_back(' ');
}

// The number up to the next blank, taken off the front of `text`.
std::optional<std::uint64_t> take_hex(std::string_view& text) {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, 16);
    if (error != std::errc() || end == text.data() + text.size() || *end != ' ')
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return n;
}

}  // namespace

AppendRecord append_record_for(std::string file_name, std::uint64_t offset, std::string_view before,
                               std::string_view bytes) {
    return {std::move(file_name), offset, bytes.size(), fnv1a(bytes), fnv1a(before)};
}

std::string encode_append_record(const AppendRecord& record) {
    std::string out(tag);
    out.push_back(' ');
    put_hex(out, record.offset);
    put_hex(out, record.length);
    put_hex(out, record.bytes_sum);
    put_hex(out, record.before_sum);
    return out + record.file_name;
}

std::optional<AppendRecord> decode_append_record(std::string_view text) {
    const std::string_view whole = text;
    if (!text.starts_with(tag) || text.size() <= tag.size() || text[tag.size()] != ' ')
        return std::nullopt;
    text.remove_prefix(tag.size() + 1);
    AppendRecord record;
    for (std::uint64_t* field :
         {&record.offset, &record.length, &record.bytes_sum, &record.before_sum}) {
        const auto n = take_hex(text);
        if (!n) return std::nullopt;
        *field = *n;
    }
    record.file_name = text;
    // Only the one spelling: no leading zeros, capitals or signs.
    if (record.file_name.empty() || encode_append_record(record) != whole) return std::nullopt;
    return record;
}

AppendFound judge_append(const AppendRecord& record, std::uint64_t file_length,
                         std::string_view before, std::string_view written) {
    // Compared without sums that could wrap.
    if (file_length < record.offset || file_length - record.offset > record.length ||
        fnv1a(before) != record.before_sum)
        return AppendFound::OtherFile;
    if (file_length == record.offset) return AppendFound::NotBegun;
    if (file_length - record.offset == record.length && fnv1a(written) == record.bytes_sum)
        return AppendFound::Whole;
    return AppendFound::CutOff;
}

}  // namespace tamborix
