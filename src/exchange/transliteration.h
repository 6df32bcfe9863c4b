// Text in any script as code page 437 bytes: what the code page has stays,
// the words it cannot show are spelt in Latin letters.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tamborix {

class LatinChain;

// ICU transliteration rules: Unicode's compatibility forms first (ligatures,
// full-width digits), Cyrillic and Greek as Russian and Greek names are spelt
// in passports, every other script in its common romanization, the half
// rings of Arabic and Hebrew romanization as apostrophes, then letters with
// marks as ASCII.
inline constexpr std::string_view half_rings_as_apostrophes = "[\\u02BE\\u02BF] > \\';";
inline constexpr std::string_view latin_transliteration =
    ":: NFKC; :: [:Cyrillic:] Russian-Latin/BGN; :: [:Greek:] Greek-Latin/UNGEGN; "
    ":: Any-Latin; [\\u02BE\\u02BF] > \\'; :: Latin-ASCII;";
static_assert(latin_transliteration.find(half_rings_as_apostrophes) != std::string_view::npos);

class Cp437Transliterator {
  public:
    // The Latin transliteration. Text in Latin letters alone (with the
    // common signs and marks) goes through NFKC, the half rings and
    // Latin-ASCII, which is what the whole chain does to it, at a fifth of
    // its cost to make (LatinChain).
    Cp437Transliterator();
    // An ICU transliterator of the given rules alone, made when a text first
    // needs it (making one costs milliseconds); one that cannot be made
    // leaves every character the code page lacks as '?'.
    explicit Cp437Transliterator(std::string_view rules);
    ~Cp437Transliterator();
    Cp437Transliterator(const Cp437Transliterator&) = delete;
    Cp437Transliterator& operator=(const Cp437Transliterator&) = delete;

    // Whether the transliterator of the rules could be made.
    bool ready() const { return rules() != nullptr; }
    // Whether text in Latin letters takes the Latin chain.
    bool has_latin_chain() const { return latin_chain() != nullptr; }

    // A word (letters, digits and combining marks), or a run of the other
    // characters between words, whose every character the code page has
    // stays as it is; one holding any it lacks is transliterated whole, so that no word comes out
    // half in one script and half in another and scripts that need the neighbouring characters
    // (Han, kana) get them. What still has no code is '?'. Only the start of a long text is read:
    // what comes after the first stored field's worth of non-blank output cannot be stored.
    std::string cp437_of(std::string_view utf8) const;

  private:
    struct Rules;
    const Rules* rules() const;
    const LatinChain* latin_chain() const;
    // A run of text holding a character the code page lacks, transliterated.
    std::string cp437_of_run(std::string_view utf8) const;

    std::string m_rule_text;
    mutable std::once_flag m_made;
    mutable std::unique_ptr<Rules> m_rules;
    bool m_takes_latin_chain = false;
    mutable std::once_flag m_latin_made;
    mutable std::unique_ptr<LatinChain> m_latin;
};

// The text through one transliterator made at its first use and kept.
std::string transliterated_cp437(std::string_view utf8);

}  // namespace tamborix
