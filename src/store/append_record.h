// An append record: where an append in place began, how many bytes it
// writes there and a checksum of them, kept as the text of a symbolic link
// under the scratch name while the append is under way. A link's text goes
// to the disk with its name, in the directory's flush, and takes no block
// of its own, so the record costs no more than a new name does.
// It holds no copy of the bytes: after a power cut the next open judges the
// file by it, keeping an append that got onto the disk whole and cutting
// one that did not back to where it began. A checksum of the bytes before
// that point tells the file it was made for from another one put under the
// same name since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

struct AppendRecord {
    std::string file_name;     // the file it is for, in the link's own directory
    std::uint64_t offset = 0;  // the file's length before the append
    std::uint64_t length = 0;  // how many bytes go there
    std::uint64_t bytes_sum = 0;
    std::uint64_t before_sum = 0;  // of the append_context bytes before the offset, or fewer
    friend bool operator==(const AppendRecord&, const AppendRecord&) = default;
};

inline constexpr std::uint64_t append_context = 64;

// The record of `bytes` going at `offset`, `before` being the bytes that
// end there (append_context of them, or all when the file is shorter).
AppendRecord append_record_for(std::string file_name, std::uint64_t offset, std::string_view before,
                               std::string_view bytes);

std::string encode_append_record(const AppendRecord& record);
// Nothing unless `text` is exactly a record as encode_append_record writes it.
std::optional<AppendRecord> decode_append_record(std::string_view text);

enum class AppendFound {
    NotBegun,   // the file ends where the append began
    Whole,      // every byte of the append is there
    CutOff,     // part of it is there, or bytes in its place: to be cut back
    OtherFile,  // a file the record was not made for, or one changed since
};

// What became of the append, from the file's length, the bytes before the
// offset (as append_record_for takes them) and those from the offset on
// (at most the record's length of them).
AppendFound judge_append(const AppendRecord& record, std::uint64_t file_length,
                         std::string_view before, std::string_view written);

}  // namespace tamborix
