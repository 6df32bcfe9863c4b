/*
 * Compares the name exactly with four spellings; "Utf-8" gives false.
 */
#include "runtime/locale_codeset.h"

namespace tamborix {

bool is_utf8_codeset(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

}  // namespace tamborix
