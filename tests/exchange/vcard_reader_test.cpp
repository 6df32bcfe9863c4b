// Contact cards as address books write them: folding, quoted-printable,
// parameters, escapes, groups, byte-order marks, both line ends; and the
// files the reader refuses, with the line that made it.
#include <gtest/gtest.h>

#include <string>

#include "exchange/format_error.h"
#include "exchange/vcard_reader.h"

namespace tamborix {
namespace {

// Fetches the first property of that name. A missing one throws, which ends the test with its name
// in the message, unless the caller passes false and gets an empty property instead. The result
// refers into the card, so the card must outlive it.
const VCardProperty& property(const VCard& card, const char* name, bool required = true) {
    // Static, because a reference to it is returned and has to stay valid after the call.
    static const VCardProperty none;
    const VCardProperty* p = card.first(name);
    if (!p && required) throw std::runtime_error(std::string("no ") + name);
    return p ? *p : none;
}

// Names and parameter values match without regard to case: "X-ABLABEL" finds X-ABLabel and "DATE"
// matches date. The group prefix is split off, so item1.BDAY is found as BDAY.
TEST(VCardReader, Version3WithFoldedLinesAndGroups) {
    // Literals are broken after an escape such as \xa9 when the next letter is a hex digit;
    // otherwise the e would be read as part of the escape.
    const std::string file =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "N:M\xc3\xbcller;Ren\xc3\xa9"
        "e;;;\r\n"
        "FN:Ren\xc3\xa9"
        "e M\xc3\xbc\r\n"
        " ller\r\n"
        "item1.BDAY;VALUE=date:1985-04-12\r\n"
        "item1.X-ABLabel:birthday\r\n"
        "TEL;TYPE=CELL,VOICE:+49 30 1234\r\n"
        "NOTE:one\\, two\\; three\\nfour\\\\\r\n"
        "END:VCARD\r\n";
    const auto cards = read_vcards(file);
    ASSERT_EQ(cards.size(), 1u);
    const VCard& card = cards[0];
    EXPECT_EQ(card.version, "3.0");
    EXPECT_EQ(card.line, 1);
    // The fold's line end and its one blank both vanish, joining "Mü" and "ller" without a gap.
    EXPECT_EQ(property(card, "FN").value,
              "Ren\xc3\xa9"
              "e M\xc3\xbcller");
    EXPECT_EQ(property(card, "FN").line, 4);
    EXPECT_EQ(property(card, "BDAY").group, "item1");
    EXPECT_EQ(property(card, "BDAY").value, "1985-04-12");
    EXPECT_TRUE(property(card, "BDAY").has_parameter_value("VALUE", "DATE"));
    EXPECT_TRUE(property(card, "TEL").has_parameter_value("TYPE", "voice"));
    // The reader leaves backslash escapes in the value; they are resolved only by this call.
    // Resolving them earlier would make an escaped semicolon look like a separator in structured
    // values.
    EXPECT_EQ(unescaped_text(property(card, "NOTE").value), "one, two; three\nfour\\");
    EXPECT_EQ(property(card, "X-ABLABEL").line, 7);
}

TEST(VCardReader, Version21QuotedPrintableCharsetsAndBareParameters) {
    // Version 2.1 continues values in three ways here: a soft break at the end of a
    // quoted-printable line, a line that begins with a blank, and base64 lines with no mark at
    // all, which run on until the empty line.
    const std::string file =
        "BEGIN:VCARD\n"
        "VERSION:2.1\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg;Stra=C3=9F=\n"
        "e;;;\n"
        "FN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:J=F6rg=20Stra=DFe\n"
        "TEL;HOME;VOICE:123\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:long=\n"
        " line=3D\n"
        "ORG:Folded\n"
        " At A Blank\n"
        "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\n"
        "SkZJRgABAQ==\n"
        "\n"
        "BDAY:19700101\n"
        "END:VCARD\n";
    const auto cards = read_vcards(file);
    ASSERT_EQ(cards.size(), 1u);
    const VCard& card = cards[0];
    EXPECT_EQ(property(card, "N").value,
              "J\xc3\xb6rg;Stra\xc3\x9f"
              "e;;;");
    // The bare word QUOTED-PRINTABLE works like ENCODING=QUOTED-PRINTABLE. The byte F6 is decoded
    // first and then converted from ISO-8859-1 to the two UTF-8 bytes C3 B6.
    EXPECT_EQ(property(card, "FN").value,
              "J\xc3\xb6rg Stra\xc3\x9f"
              "e");
    EXPECT_TRUE(property(card, "TEL").has_parameter_value("TYPE", "HOME"));
    EXPECT_EQ(property(card, "NOTE").value, "long line=");
    // A 2.1 fold removes only the line end and keeps the blank, unlike the 3.0 fold above, so the
    // words stay apart.
    EXPECT_EQ(property(card, "ORG").value, "Folded At A Blank");
    EXPECT_EQ(property(card, "PHOTO").value, "/9j/4AAQSkZJRgABAQ==");
    EXPECT_EQ(property(card, "BDAY").value, "19700101");
    EXPECT_EQ(property(card, "BDAY").line, 14);
}

TEST(VCardReader, Version4QuotedParametersCaretsAndSeveralCards) {
    // The byte order mark stands directly before BEGIN and must not become part of that name. The
    // second card is in lower case throughout and follows an empty line, which is allowed between
    // cards.
    const std::string file =
        "\xef\xbb\xbf"
        "BEGIN:VCARD\r\n"
        "VERSION:4.0\r\n"
        "FN:A\r\n"
        "ADR;LABEL=\"Main St. 1;\r\n"
        " City: ^'Old^' ^^ ^n\";TYPE=home:;;Main St. 1;City;;;\r\n"
        "ANNIVERSARY:--0612\r\n"
        "END:VCARD\r\n"
        "\r\n"
        "begin:vcard\r\n"
        "version:4.0\r\n"
        "fn:B\r\n"
        "end:vcard\r\n";
    const auto cards = read_vcards(file);
    ASSERT_EQ(cards.size(), 2u);
    const VCardProperty& adr = property(cards[0], "ADR");
    ASSERT_EQ(adr.parameters.size(), 2u);
    EXPECT_EQ(adr.parameters[0].name, "LABEL");
    // Inside quotes a semicolon or colon separates nothing, so the label stays one value even
    // across the fold. The caret pairs then decode: ^' to a double quote, ^^ to one caret and ^n
    // to a line feed.
    EXPECT_EQ(adr.parameters[0].values.at(0), "Main St. 1;City: \"Old\" ^ \n");
    EXPECT_EQ(property(cards[0], "ANNIVERSARY").value, "--0612");
    EXPECT_EQ(cards[1].line, 9);
    EXPECT_EQ(property(cards[1], "FN").value, "B");
}

// Each value's bytes as Python's codecs write that set; the text is what
// they say.
struct EncodedName {
    const char* set;
    std::string bytes;
    std::string utf8;
};
// In the multi-byte sets a second byte may be plain ASCII: in Big5, A4 followed by the letter j is
// one character. Decoding must therefore work on the whole value and not treat such bytes as text
// of their own.
const EncodedName encoded_names[] = {
    {"Windows-1252", "M\xfcller \x83 \x80", "Müller ƒ €"},
    {"ISO-8859-15", "\xa4 \xa6\xe1rka \xb4ofie", "€ Šárka Žofie"},
    {"ISO-8859-2", "\xa3ukasz \xaf\xf3\xb3\xe6", "Łukasz Żółć"},
    {"Windows-1250", "Ji\xf8\xed Dvo\xf8\xe1k", "Jiří Dvořák"},
    {"windows-1254",
     "\xc7"
     "a\xf0r\xfd Y\xfdlmaz",
     "Çağrı Yılmaz"},
    {"ISO-8859-7", "\xc5\xeb\xdd\xed\xe7", "Ελένη"},
    {"KOI8-R", "\xe9\xd7\xc1\xce \xf0\xc5\xd4\xd2\xcf\xd7", "Иван Петров"},
    {"KOI8-U", "\xb7\xd6\xc1\xcb \xbd\xc1\xd7\xc1", "Їжак Ґава"},
    {"Shift_JIS",
     "\x8eR\x93"
     "c\x91\xbe\x98Y",
     "山田太郎"},
    {"GB18030", "\xcd\xf5\xd0\xa1\xc3\xf7", "王小明"},
    {"Big5", "\xb3\xaf\xa4j\xa4\xe5", "陳大文"},
    // Bytes the set does not hold: 0x81 is no character of Windows-1252,
    // and a Shift_JIS lead byte at the end has lost its second byte.
    {"Windows-1252",
     "a\x81"
     "b",
     "a\xef\xbf\xbd"
     "b"},
    {"Shift_JIS", "\x8eR\x82", "山\xef\xbf\xbd"},
};

// Every byte as "=XX", with a soft break after every seventh.
std::string quoted_printable_lines(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += {'=', digits[b >> 4], digits[b & 15]};
        // No break follows the last byte, since it would join the next property to the value. The
        // eight bytes of the longer Shift_JIS name break after 98, in the middle of its last
        // character, so the pieces must be joined before they are converted.
        if (i % 7 == 6 && i + 1 < bytes.size()) out += "=\r\n";
    }
    return out;
}

TEST(VCardReader, CharacterSetsAsEightBitAndAsQuotedPrintableWithSoftBreaks) {
    for (const EncodedName& c : encoded_names) {
        const std::string eight_bit =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=" + std::string(c.set) + ":" + c.bytes +
            "\r\nEND:VCARD\r\n";
        // The NOTE behind the name shows that the value ended where it should; a reader that ran
        // on past the last line would lose it.
        const std::string quoted =
            "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=" + std::string(c.set) +
            ";ENCODING=QUOTED-PRINTABLE:" + quoted_printable_lines(c.bytes) +
            "\r\nNOTE:after\r\nEND:VCARD\r\n";
        for (const std::string& file : {eight_bit, quoted}) {
            const auto cards = read_vcards(file);
            ASSERT_EQ(cards.size(), 1u) << file;
            EXPECT_EQ(property(cards[0], "FN").value, c.utf8) << file;
            EXPECT_EQ(property(cards[0], "NOTE", false).value, file == quoted ? "after" : "")
                << file;
        }
    }
}

// A fold line may end in '=' inside the parameters; only a value's '=' is a
// soft break.
TEST(VCardReader, AnEqualsSignBeforeTheColonIsNoSoftBreak) {
    // The first fold lies in the parameters, where the trailing = belongs to X-NOTE and the blank
    // is dropped. The second lies in the value, where = is a soft break and the blank after it is
    // kept, giving "Jörg Straße".
    const std::string file =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "FN;ENCODING=QUOTED-PRINTABLE;X-NOTE=\r\n"
        " a;CHARSET=UTF-8:J=C3=B6rg=\r\n"
        " Stra=C3=9Fe\r\n"
        "END:VCARD\r\n";
    const auto cards = read_vcards(file);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(property(cards[0], "FN").value, "Jörg Straße");
    EXPECT_EQ(property(cards[0], "FN").line, 3);
}

TEST(VCardReader, ValuePartsSplitOnlyAtUnescapedSeparators) {
    // Empty parts are kept, so positions in a structured value such as N stay fixed. A lone
    // backslash at the end has nothing to escape and stays as it is.
    EXPECT_EQ(value_parts("a;b\\;c;;d\\", ';'), (std::vector<std::string>{"a", "b;c", "", "d\\"}));
    EXPECT_EQ(value_parts("", ';'), (std::vector<std::string>{""}));
    // A capital N also means a line feed, while an unknown escape keeps its backslash.
    EXPECT_EQ(unescaped_text("\\N\\x"), "\n\\x");
}

// `count` copies of `value`, separated by commas where `value` has no
// separator of its own.
std::string many_values(int count, const std::string& value) {
    std::string out;
    // Three copies of "a" give "a,a,a", one parameter with three values; two copies of ";X" give
    // ";X;X", two bare parameters.
    for (int i = 0; i < count; ++i) out += (i == 0 || value[0] == ';' ? "" : ",") + value;
    return out;
}

TEST(VCardReader, ReadsAsManyParameterValuesAsAnAddressBookWrites) {
    // 200 values of TYPE and 56 bare parameters make exactly 256, the most the reader takes. The
    // refused case below has 57 bare ones, which is one too many.
    const std::string file = "BEGIN:VCARD\nVERSION:3.0\nTEL;TYPE=" + many_values(200, "a") +
                             many_values(56, ";X") + ":1\nEND:VCARD\n";
    const auto cards = read_vcards(file);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(property(cards[0], "TEL").parameters.size(), 57u);
    EXPECT_EQ(property(cards[0], "TEL").parameters[0].values.size(), 200u);
}

TEST(VCardReader, RefusesWhatIsNoCardWithItsLine) {
    const struct {
        std::string file;
        int line;
        std::string what;
    } cases[] = {
        {"", 0, "no contact cards"},
        {"\xff\xfe"
         "B\0",
         0, "UTF-16"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:A\n", 1, "no END:VCARD"},
        {"BEGIN:VCARD\nFN:A\nEND:VCARD\n", 1, "no VERSION"},
        {"BEGIN:VCARD\nVERSION:5.0\nEND:VCARD\n", 2, "version 5.0"},
        {"BEGIN:VCARD\nVERSION:3.0\nVERSION:3.0\nEND:VCARD\n", 3, "second VERSION"},
        {"FN:A\n", 1, "outside a card"},
        {"BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nX\n", 4, "no colon"},
        {"BEGIN:VCARD\nVERSION:3.0\nBEGIN:VCARD\n", 3, "inside another card"},
        {"BEGIN:VCALENDAR\n", 1, "BEGIN:VCALENDAR"},
        {"BEGIN:VCARD\nVERSION:3.0\nF N:A\nEND:VCARD\n", 3, "property name"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN;TYPE=\"A:B\nEND:VCARD\n", 3, "unclosed quote"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN;=A:B\nEND:VCARD\n", 3, "parameter name"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN;TYPE=\"A\"B:C\nEND:VCARD\n", 3, "bad parameter"},
        {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=X-NO-SUCH-SET:A\nEND:VCARD\n", 3,
         "unknown character set X-NO-SUCH-SET"},
        // A name iconv would read with a meaning of its own after "//".
        {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-16//IGNORE:A\nEND:VCARD\n", 3,
         "unknown character set UTF-16//IGNORE"},
        {"BEGIN:VCARD\nVERSION:3.0\nEND:VCALENDAR\n", 3, "END:VCALENDAR"},
        // Parameter values beyond what any address book writes.
        {"BEGIN:VCARD\nVERSION:3.0\nTEL;TYPE=" + many_values(200, "a") + many_values(57, ";X") +
             ":1\nEND:VCARD\n",
         3, "more than 256 parameter values"},
        // A long value is repeated by its start only.
        {"BEGIN:VCARD\nVERSION:" + std::string(100000, '9') + "\nEND:VCARD\n", 2,
         "version " + std::string(40, '9') + "... is not read"},
    };
    for (const auto& c : cases) {
        try {
            read_vcards(c.file);
            ADD_FAILURE() << "read: " << c.file;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.line(), c.line) << c.file;
            // The expected text needs to be only a part of the message, so wording around it may
            // change without breaking the cases.
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos)
                << c.file << " gave: " << e.what();
        }
    }
}

}  // namespace
}  // namespace tamborix
