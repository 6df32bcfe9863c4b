#include "store/name_scan.h"

#include <algorithm>

#include "store/written_form.h"

namespace tamborix {

namespace {

// Whether the name's first `width` bytes (the whole name when shorter) are
// `prefix`; compared in place, as a call out for a few bytes costs more
// than the rest of the record's test.
bool begins_so(std::string_view name, std::string_view prefix, std::size_t width) {
    const std::size_t compared = std::min(name.size(), width);
    if (compared != prefix.size()) return false;
    for (std::size_t i = 0; i < compared; ++i)
        if (name[i] != prefix[i]) return false;
    return true;
}

}  // namespace

std::size_t pass_records_not_named(std::string_view data, bool ends_data, std::size_t from,
                                   std::string_view prefix, std::size_t width) {
    return pass_written_records(data, ends_data, from,
                                [prefix, width](std::string_view name, std::string_view) {
                                    return !begins_so(name, prefix, width);
                                });
}

}  // namespace tamborix
