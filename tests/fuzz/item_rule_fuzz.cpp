// Any line: its first item is a piece of the line that holds nothing the
// rule leaves out and ends where the rule says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/line_entry.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > tamborix::max_string_length) return 0;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const tamborix::BasicString item = tamborix::first_item(line);
    const std::string_view bytes = item.bytes();
    if (bytes.size() > line.size()) fail("item longer than the line");

    const std::size_t start = line.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) {
        if (!bytes.empty()) fail("a line of blanks gives an item");
        return 0;
    }
    // For the line `  "a,b",c` start is 2, from is 3 and stop is the quote, so the item must be
    // a,b with its comma kept.
    const bool quoted = line[start] == '"';
    const std::size_t from = quoted ? start + 1 : start;
    const char stop = quoted ? '"' : ',';
    // For a line of one lone quote, from equals the line's size, where substr gives an empty piece
    // instead of throwing.
    if (line.substr(from, bytes.size()) != bytes) fail("item is not the text after the blanks");
    if (bytes.find(stop) != std::string_view::npos) fail("item holds its own end mark");
    const std::size_t after = from + bytes.size();
    // An item may run unclosed to the end of the line. Otherwise the very next byte must be the
    // stop, so blanks before a comma belong to the item.
    if (after < line.size() && line[after] != stop) fail("item ends before its end mark");
    return 0;
}
