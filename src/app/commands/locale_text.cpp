/*
 * Builds a table of 256 strings, one for each stored byte, and shows text by looking its bytes up
 * there. The constructor does all the conversion, through iconv or by copying the glyphs as they
 * are for UTF-8, so showing text needs no converter. A second table marks the bytes whose form is
 * the byte itself, which lets append_shown copy unchanged runs in one piece.
 */
#include "app/commands/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdint>

#include "runtime/cp437.h"
#include "runtime/locale_codeset.h"

namespace tamborix {

namespace {

// C0, DEL and C1: bytes a terminal may act on instead of showing.
bool has_control_byte(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The upper range also refuses printable characters that some encodings keep there: in
        // Windows-1252 the florin sign is 0x83, so it becomes '?'.
        if (b < 0x20 || (b >= 0x7F && b <= 0x9F)) return true;
    }
    return false;
}

// The glyph converted from UTF-8 into the encoding, or '?' when the encoding
// cannot hold it.
std::string converted(iconv_t converter, std::string_view glyph) {
    // Without a converter only ASCII can be kept, and in UTF-8 a glyph of one byte is exactly
    // that.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return glyph.size() == 1 ? std::string(glyph) : std::string("?");
    }
    // One converter serves all 256 glyphs, so it is put back in its initial state first; a failed
    // conversion before this one could have left it shifted.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in(glyph);
    char out[16];
    char* in_next = in.data();
    std::size_t in_left = in.size();
    char* out_next = out;
    std::size_t out_left = sizeof out;
    if (iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<std::size_t>(-1))
        return "?";
    // Shift back to the initial state, for stateful encodings.
    if (iconv(converter, nullptr, nullptr, &out_next, &out_left) == static_cast<std::size_t>(-1))
        return "?";
    std::string result(out, static_cast<std::size_t>(out_next - out));
    if (result.empty() || has_control_byte(result)) return "?";
    return result;
}

}  // namespace

LocaleText::LocaleText(const std::string& codeset) {
    // UTF-8 glyphs must not go through converted(): their continuation bytes start at 0x80, so
    // has_control_byte would refuse many of them. C-cedilla, for example, is C3 87.
    if (is_utf8_codeset(codeset)) {
        for (unsigned code = 0; code < 256; ++code)
            m_forms[code] = std::string(glyph_of(static_cast<std::uint8_t>(code)));
        m_utf8 = true;
        find_bytes_shown_as_themselves();
        return;
    }
    const iconv_t converter = iconv_open(codeset.c_str(), "UTF-8");
    for (unsigned code = 0; code < 256; ++code)
        m_forms[code] = converted(converter, glyph_of(static_cast<std::uint8_t>(code)));
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
    find_bytes_shown_as_themselves();
}

// Runs after m_forms is filled, on both paths of the constructor, since it compares each form with
// its byte.
void LocaleText::find_bytes_shown_as_themselves() {
    for (unsigned code = 0; code < 256; ++code)
        m_as_itself[code] = m_forms[code] == std::string(1, static_cast<char>(code));
}

LocaleText LocaleText::of_environment() {
    // Until this call the program is in the "C" locale, and nl_langinfo would name that locale's
    // encoding instead of the user's.
    std::setlocale(LC_CTYPE, "");
    return LocaleText(nl_langinfo(CODESET));
}

std::string LocaleText::show(std::string_view stored) const {
    std::string text;
    text.reserve(stored.size());
    append_shown(stored, text);
    return text;
}

void LocaleText::append_shown(std::string_view stored, std::string& text) const {
    // Most bytes show as themselves: runs of them are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto code = static_cast<unsigned char>(stored[i]);
        if (m_as_itself[code]) continue;
        // For "a", 0x80, "b" the loop stops at index 1, copies "a", adds the form of 0x80 and sets
        // run to 2; the "b" is copied after the loop.
        text.append(stored.substr(run, i - run)).append(m_forms[code]);
        run = i + 1;
    }
    // When the last byte was translated, run equals the size, and substr gives an empty view
    // rather than throwing.
    text.append(stored.substr(run));
}

// Each call builds the whole table anew, which suits a single message; code that shows many
// strings should keep one LocaleText.
std::string shown_in_message(std::string_view bytes) {
    return LocaleText::of_environment().show(bytes);
}

}  // namespace tamborix
