/*
 * Pins the codeset names taken as UTF-8 to four exact spellings, so mixed case, a trailing space
 * or suffix, and a bare prefix are refused.
 */
#include <gtest/gtest.h>

#include "runtime/locale_codeset.h"

namespace tamborix {
namespace {

TEST(LocaleCodeset, TheFourNamesOfUtf8AndNoOther) {
    for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
        EXPECT_TRUE(is_utf8_codeset(name)) << name;
    }
    for (const char* name : {"", "ANSI_X3.4-1968", "ISO-8859-1", "UTF-16", "UTF", "Utf-8", "UTF-8 ",
                             "utf8@euro", "UTF-8x"}) {
        EXPECT_FALSE(is_utf8_codeset(name)) << name;
    }
}

}  // namespace
}  // namespace tamborix
