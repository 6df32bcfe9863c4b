/*
 * Turns UTF-8 text into ASCII by running the parts of ICU's Latin-ASCII transform one after
 * another. from_icu_data reads the rule text, cuts it around its NFD and NFC steps and compiles
 * each piece, giving null if a stage fails. ascii_of then makes those normalizations itself and
 * passes the text through the compiled pieces in the same order. The steps are only read once the
 * chain is built.
 */
#include "exchange/latin_chain.h"

#include <unicode/normalizer2.h>
#include <unicode/parseerr.h>
#include <unicode/translit.h>
#include <unicode/udata.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

namespace tamborix {

// The normalizers are ICU's shared instances and must not be deleted; the transliterators are
// owned.
struct LatinChain::Steps {
    const icu::Normalizer2* nfkc = nullptr;
    const icu::Normalizer2* nfd = nullptr;
    const icu::Normalizer2* nfc = nullptr;
    icu::UnicodeSet latin_common_inherited;
    // The rules before, then Latin-ASCII's own between NFD and NFC, and its
    // table after NFC.
    std::unique_ptr<icu::Transliterator> before, between, table;
};

namespace {

// Latin-ASCII as ICU's data writes it: its filter, NFD, rules, NFC, the
// table. The filter holds every character this chain takes.
constexpr char16_t latin_ascii_opening[] =
    u":: [[:Latin:][:Common:][:Inherited:][\u3007]] ;:: NFD() ;";
constexpr char16_t latin_ascii_nfc_step[] = u":: NFC() ;";

// The rule text ICU keeps for Latin-ASCII, read from its data's index of
// rule-based transforms; empty when it is not there.
icu::UnicodeString latin_ascii_rules() {
    // ICU calls do nothing once status holds a failure, so a bundle or key missing on the way is
    // caught by the one test at the end.
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer root(
        ures_openDirect(U_ICUDATA_NAME "-translit", "root", &status));
    icu::LocalUResourceBundlePointer index(
        ures_getByKey(root.getAlias(), "RuleBasedTransliteratorIDs", nullptr, &status));
    icu::LocalUResourceBundlePointer entry(
        ures_getByKey(index.getAlias(), "Latin-ASCII", nullptr, &status));
    icu::LocalUResourceBundlePointer file(
        ures_getByKey(entry.getAlias(), "file", nullptr, &status));
    int32_t length = 0;
    const UChar* text = ures_getStringByKey(file.getAlias(), "resource", &length, &status);
    if (U_FAILURE(status)) return {};
    // Copies the text, which points into bundles that close on return.
    return icu::UnicodeString(text, length);
}

std::unique_ptr<icu::Transliterator> rules_of(const icu::UnicodeString& rules) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createFromRules(
        "tamborix-latin-part", rules, UTRANS_FORWARD, where, status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
}

}  // namespace

LatinChain::LatinChain(std::unique_ptr<Steps> steps) : m_steps(std::move(steps)) {}

LatinChain::~LatinChain() = default;

std::unique_ptr<LatinChain> LatinChain::from_icu_data(std::string_view rules_before) {
    const icu::UnicodeString rules = latin_ascii_rules();
    const icu::UnicodeString opening(latin_ascii_opening), nfc_step(latin_ascii_nfc_step);
    // An empty text fails here too. The filter in the opening goes into none of the compiled
    // pieces; the containsAll test in ascii_of does its work.
    if (!rules.startsWith(opening)) return nullptr;
    const int32_t nfc = rules.indexOf(nfc_step, opening.length());
    if (nfc < 0) return nullptr;
    auto steps = std::make_unique<Steps>();
    UErrorCode status = U_ZERO_ERROR;
    steps->nfkc = icu::Normalizer2::getNFKCInstance(status);
    steps->nfd = icu::Normalizer2::getNFDInstance(status);
    steps->nfc = icu::Normalizer2::getNFCInstance(status);
    steps->latin_common_inherited.applyPattern(u"[[:Latin:][:Common:][:Inherited:]]", status);
    steps->latin_common_inherited.freeze();
    if (U_FAILURE(status)) return nullptr;
    steps->before = rules_of(icu::UnicodeString::fromUTF8(
        icu::StringPiece(rules_before.data(), static_cast<int32_t>(rules_before.size()))));
    // Both cuts leave out the NFC step itself, which ascii_of makes with its normalizer.
    steps->between = rules_of(rules.tempSubStringBetween(opening.length(), nfc));
    steps->table = rules_of(rules.tempSubString(nfc + nfc_step.length()));
    if (!steps->before || !steps->between || !steps->table) return nullptr;
    return std::unique_ptr<LatinChain>(new LatinChain(std::move(steps)));
}

std::optional<std::string> LatinChain::ascii_of(std::string_view utf8) const {
    const Steps& s = *m_steps;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text =
        s.nfkc->normalize(icu::UnicodeString::fromUTF8(
                              icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))),
                          status);
    // Tested on the NFKC form, so a ligature counts as its separate letters. U+3007 is in
    // Latin-ASCII's filter but is Han, so it is refused here.
    if (U_FAILURE(status) || !s.latin_common_inherited.containsAll(text)) return std::nullopt;
    s.before->transliterate(text);
    // NFD splits "é" into "e" and a combining accent for the rules between; NFC composes what they
    // leave before the table runs.
    text = s.nfd->normalize(text, status);
    s.between->transliterate(text);
    text = s.nfc->normalize(text, status);
    s.table->transliterate(text);
    // One test serves both normalizations, as a failure stays in status.
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tamborix
