// The Latin chain against ICU's whole chain made from the transforms' IDs,
// on every character it takes, alone and among the letters and marks that
// its context rules look at.
#include <gtest/gtest.h>
#include <unicode/parseerr.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "exchange/cp437_text.h"
#include "exchange/latin_chain.h"
#include "exchange/transliteration.h"

namespace tamborix {
namespace {

std::string utf8_of(UChar32 c) {
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

TEST(LatinChain, SpellsEveryCharacterItTakesAsTheWholeChainDoes) {
    const std::unique_ptr<LatinChain> latin = LatinChain::from_icu_data(half_rings_as_apostrophes);
    ASSERT_NE(latin, nullptr) << "ICU's data lays Latin-ASCII out otherwise";
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    const std::unique_ptr<icu::Transliterator> whole(icu::Transliterator::createFromRules(
        "whole", icu::UnicodeString::fromUTF8(latin_transliteration.data()), UTRANS_FORWARD, where,
        status));
    ASSERT_TRUE(U_SUCCESS(status));
    const struct {
        const char* before;
        const char* after;
    } contexts[] = {{"", ""}, {"a", "b"}, {"\u00f8", "A"}, {"Z", "\u0301"}, {"9", "\u00c6"}};
    int taken = 0, differ = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        for (const auto& context : contexts) {
            const std::string text = context.before + utf8_of(c) + context.after;
            const std::optional<std::string> ascii = latin->ascii_of(text);
            if (!ascii) continue;
            ++taken;
            icu::UnicodeString expected = icu::UnicodeString::fromUTF8(text);
            whole->transliterate(expected);
            std::string expected_utf8;
            expected.toUTF8String(expected_utf8);
            if (*ascii != expected_utf8 && ++differ <= 20)
                ADD_FAILURE() << "U+" << std::hex << c << " in \"" << text << "\": \"" << *ascii
                              << "\", the whole chain \"" << expected_utf8 << "\"";
        }
    }
    EXPECT_EQ(differ, 0);
    // The Latin, common and inherited characters, and those whose
    // compatibility forms are: some ten thousand in each context.
    EXPECT_GT(taken, 5 * 9000);
}

TEST(LatinChain, LeavesOtherScriptsToTheWholeChain) {
    const std::unique_ptr<LatinChain> latin = LatinChain::from_icu_data(half_rings_as_apostrophes);
    ASSERT_NE(latin, nullptr);
    for (const char* text : {"\u0418\u0432\u0430\u043d", "S\u00f8ren \u03a3", "\u3007",
                             "\u00b5",  // a common sign whose compatibility form is Greek
                             "\u738b", "x\u05d3"})
        EXPECT_EQ(latin->ascii_of(text), std::nullopt) << text;
    EXPECT_EQ(latin->ascii_of("S\u00f8ren \u0141\u00f3d\u017a \ufb01 \u02bfAli"),
              "Soren Lodz fi 'Ali");
}

TEST(LatinChain, TheImportsTransliteratorTakesIt) {
    // Else every import with a Latin name the code page lacks pays for
    // ICU's registry of transforms.
    EXPECT_TRUE(Cp437Transliterator().has_latin_chain());
    EXPECT_FALSE(Cp437Transliterator(latin_transliteration).has_latin_chain());
    EXPECT_EQ(transliterated_cp437("Bj\u00f8rn \u0418\u0432\u0430\u043d"), "Bjorn Ivan");
}

}  // namespace
}  // namespace tamborix
