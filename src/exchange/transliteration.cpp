#include "exchange/transliteration.h"

#include <unicode/parseerr.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "exchange/cp437_text.h"
#include "exchange/latin_chain.h"
#include "store/record_line.h"

namespace tamborix {

struct Cp437Transliterator::Rules {
    std::unique_ptr<icu::Transliterator> transliterator;
};

namespace {

// A longer word, or run between words, is transliterated in pieces of this
// many characters: a long text costs only the pieces that reach into the
// field (one piece of Han gives more than it holds). No name has a longer
// word.
constexpr int longest_run = 64;

bool in_word(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0;
}

}  // namespace

Cp437Transliterator::Cp437Transliterator()
    : m_rule_text(latin_transliteration), m_takes_latin_chain(true) {}

Cp437Transliterator::Cp437Transliterator(std::string_view rules) : m_rule_text(rules) {}

Cp437Transliterator::~Cp437Transliterator() = default;

const Cp437Transliterator::Rules* Cp437Transliterator::rules() const {
    std::call_once(m_made, [this] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createFromRules(
            "tamborix-cp437",
            icu::UnicodeString::fromUTF8(
                icu::StringPiece(m_rule_text.data(), static_cast<int32_t>(m_rule_text.size()))),
            UTRANS_FORWARD, where, status));
        if (U_SUCCESS(status) && made) m_rules.reset(new Rules{std::move(made)});
    });
    return m_rules.get();
}

const LatinChain* Cp437Transliterator::latin_chain() const {
    std::call_once(m_latin_made, [this] {
        if (m_takes_latin_chain) m_latin = LatinChain::from_icu_data(half_rings_as_apostrophes);
    });
    return m_latin.get();
}

std::string Cp437Transliterator::cp437_of_run(std::string_view utf8) const {
    if (const LatinChain* latin = latin_chain())
        if (const std::optional<std::string> ascii = latin->ascii_of(utf8))
            return cp437_from_utf8(*ascii);
    const Rules* made = rules();
    if (!made) return cp437_from_utf8(utf8);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    made->transliterator->transliterate(text);
    std::string latin;
    text.toUTF8String(latin);
    return cp437_from_utf8(latin);
}

std::string Cp437Transliterator::cp437_of(std::string_view utf8) const {
    std::string out;
    std::size_t first_shown = std::string::npos;  // out's first non-blank byte
    std::size_t looked_at = 0;
    // Enough once a non-blank byte lies past the longest field from the
    // first: the field stored, its blanks at either end dropped, is the same
    // whatever follows.
    const auto enough = [&] {
        for (; looked_at < out.size(); ++looked_at) {
            if (out[looked_at] == ' ') continue;
            if (first_shown == std::string::npos)
                first_shown = looked_at;
            else if (looked_at >= first_shown + max_stored_field)
                return true;
        }
        return false;
    };
    const auto length = static_cast<int32_t>(
        std::min<std::size_t>(utf8.size(), std::numeric_limits<int32_t>::max()));
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    // The text between two of ICU's offsets, which lie within it.
    const auto between = [&](int32_t from, int32_t to) {
        return utf8.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    int32_t next = 0;
    while (next < length && !enough()) {
        const int32_t start = next;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0) {
            out += cp437_from_utf8(between(start, next));  // a malformed sequence
            continue;
        }
        // A word, or a run of what lies between words.
        const bool word = in_word(c);
        for (int characters = 1; next < length && characters < longest_run; ++characters) {
            int32_t after = next;
            UChar32 following;
            U8_NEXT(bytes, after, length, following);
            if (following < 0 || in_word(following) != word) break;
            next = after;
        }
        const std::string_view run = between(start, next);
        if (std::optional<std::string> whole = whole_cp437_from_utf8(run)) {
            out += *whole;
        } else {
            out += cp437_of_run(run);
        }
    }
    return out;
}

std::string transliterated_cp437(std::string_view utf8) {
    static const Cp437Transliterator transliterator;
    return transliterator.cp437_of(utf8);
}

}  // namespace tamborix
