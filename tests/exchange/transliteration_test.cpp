// Names in any script as code page 437 bytes, against romanizations written
// out by hand.
#include <gtest/gtest.h>

#include <string>

#include "exchange/imported_occasion.h"
#include "exchange/transliteration.h"

namespace tamborix {
namespace {

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(Transliteration, KeepsWhatTheCodePageHasAndSpellsOtherWordsInLatin) {
    const struct {
        const char* utf8;
        std::string cp437;
    } cases[] = {
        // Every character in the code page: as it is.
        {"Jos\u00e9 M\u00fcller", "Jos\x82 M\x81ller"},
        {"Stra\u00dfe",
         "Stra\xe1"
         "e"},
        {"\u03b1\u03c0 \u03a3", "\xe0\xe3 \xe4"},  // the Greek letters it has
        {"\u2554\u2550\u2557", "\xc9\xcd\xbb"},    // box characters
        {"Ba\u00f1o \u00bd", "Ba\xa4o \xab"},
        // A word with any character the code page lacks: the whole word.
        {"\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432", "Ivan Petrov"},
        {"\u0429\u0443\u043a\u0438\u043d \u0416\u0443\u043a\u043e\u0432\u0430", "Shchukin Zhukova"},
        {"\u0141ukasz \u017b\u00f3\u0142\u0107", "Lukasz Zolc"},  // not "Zólc"
        {"A\u011fao\u011flu \u015e\u00fckr\u00fc \u0130nce", "Agaoglu Sukru Ince"},
        {"\u0158eho\u0159 \u010cerm\u00e1k", "Rehor Cermak"},
        {"Bj\u00f8rn S\u00f8ren", "Bjorn Soren"},
        {"\u03a3\u03bf\u03c6\u03af\u03b1 "
         "\u03a0\u03b1\u03c0\u03b1\u03b4\u03bf\u03c0\u03bf\u03cd\u03bb\u03bf\u03c5",
         "Sofia Papadopoulou"},
        {"Nguy\u1ec5n Th\u1ecb Minh Khai", "Nguyen Thi Minh Khai"},
        {"M\u00fcller-\u0141ukasz", "M\x81ller-Lukasz"},     // each word on its own
        {"\u738b\u5c0f\u660e", "wang xiao ming"},            // pinyin
        {"\u5c71\u7530\u592a\u90ce", "shan tian tai lang"},  // kanji read as Chinese
        {"\u3084\u307e\u3060", "yamada"},
        {"\ud55c\uad6d", "hangug"},
        {"\u0645\u062d\u0645\u062f \u0639\u0644\u064a", "mhmd 'ly"},
        {"\u05d3\u05d5\u05d3 \u05db\u05d4\u05df", "dwd khn"},
        {"\ufb01x \uff12\uff10", "fix 20"},  // a ligature, full-width digits
        {"\u201cJo\u201d \u2013 Jo", "\"Jo\" - Jo"},
        // Nothing in Latin: '?'.
        {"\U0001F382 Party \u2605", "? Party ?"},
        {"\xff"
         "\u0416\u0443\u043a\u043e\u0432",
         "?Zhukov"},  // a malformed byte is not a letter
    };
    for (const auto& c : cases) EXPECT_EQ(transliterated_cp437(c.utf8), c.cp437) << c.utf8;
}

TEST(Transliteration, EveryImportedFieldGoesThroughIt) {
    EXPECT_EQ(imported_field("  \u0418\u0432\u0430\u043d \"\u041f\u0435\u0442\u0440\u043e\u0432\" ")
                  .bytes(),
              "Ivan 'Petrov'");  // trimmed, and quoted as the entry screen stores it
}

TEST(Transliteration, ALongTextGivesTheFieldItsWholeTextWould) {
    // "Ivan " is five bytes: the 254 bytes a field holds end with a word,
    // the next byte is a blank.
    const std::string ivan = "\u0418\u0432\u0430\u043d ";
    const std::string stored = repeated("Ivan ", 50) + "Ivan";
    EXPECT_EQ(imported_field(repeated(ivan, 100000)).bytes(), stored);
    EXPECT_EQ(imported_field("   " + repeated(ivan, 51)).bytes(), stored);
    EXPECT_EQ(imported_field(repeated(ivan, 51) + "     x").bytes(), stored);
    // Blanks up to the field's end are part of it when more text follows.
    EXPECT_EQ(imported_field("\u0418\u0432\u0430\u043d" + std::string(300, ' ') + "x").bytes(),
              "Ivan" + std::string(250, ' '));
    // A run of Han without blanks, longer than the field.
    const std::string wang = repeated("\u738b", 1000);
    EXPECT_EQ(imported_field(wang).bytes(), repeated("wang ", 50) + "wang");
}

TEST(Transliteration, RulesThatCannotBeMadeLeaveQuestionMarks) {
    const Cp437Transliterator broken(":: No-Such-Transliterator;");
    EXPECT_FALSE(broken.ready());
    EXPECT_EQ(broken.cp437_of("\u0418\u0432\u0430\u043d M\u00fcller"), "???? M\x81ller");
    EXPECT_TRUE(Cp437Transliterator().ready());
}

}  // namespace
}  // namespace tamborix
