// The occasion file's grammar, which every reader and writer of TAMBORIX
// keeps: records of three quoted fields, "name","date","occasion" CR LF, one
// after another, the data ending at the first end mark or at the file's end.
#pragma once

#include <cstddef>
#include <string_view>

namespace tamborix {

// Byte 26: the data ends at the first one; no reading shows what follows.
inline constexpr unsigned char end_mark = 26;

// A field being read is complete at this many bytes; the byte after them,
// a closing quote included, begins the next field.
inline constexpr std::size_t max_read_field = 255;

// The longest field that reads back as written: at max_read_field bytes its
// closing quote would begin the next field.
inline constexpr std::size_t max_stored_field = max_read_field - 1;

// Whether a field stores as itself: no longer than a stored field, and
// holding none of the bytes no stored field may hold (a double quote ends
// the field early, the end mark ends the data).
inline bool stores_unchanged(std::string_view field) {
    if (field.size() > max_stored_field) return false;
    for (const char c : field)
        if (c == '"' || static_cast<unsigned char>(c) == end_mark) return false;
    return true;
}

// The file's bytes go through memory in blocks of this size: large enough
// that an ordinary file is one read, small enough to stay in the cache.
inline constexpr std::size_t file_block_size = 64 * 1024;

}  // namespace tamborix
