// Passing over the records a deletion does not offer without building
// their fields: for a record in the written form (store/written_form.h) the
// name can be told from the raw bytes. Every other form is left to the
// reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace tamborix {

// From offset `from` in `data`, passes over records in the written form
// whose name's first `width` bytes (the whole name when shorter) are not
// `prefix`. Returns the offset of the first record not passed: one whose
// name begins so, one in another form, or one whose line end is not
// followed by a byte of `data` or the end of data. `data` holds no byte 26;
// `ends_data` says that the end of data follows it (a byte 26, or the
// file's end), rather than bytes not yet seen.
std::size_t pass_records_not_named(std::string_view data, bool ends_data, std::size_t from,
                                   std::string_view prefix, std::size_t width);

}  // namespace tamborix
