// Contact cards as address books write them: folding, quoted-printable,
// parameters, escapes, groups, byte-order marks, both line ends; and the
// files the reader refuses, with the line that made it.
#include <gtest/gtest.h>

#include <string>

#include "exchange/format_error.h"
#include "exchange/vcard_reader.h"

namespace tamborix {
namespace {

const VCardProperty& property(const VCard& card, const char* name) {
    const VCardProperty* p = card.first(name);
    if (!p) throw std::runtime_error(std::string("no ") + name);
    return *p;
}

TEST(VCardReader, Version3WithFoldedLinesAndGroups) {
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
    EXPECT_EQ(property(card, "FN").value,
              "Ren\xc3\xa9"
              "e M\xc3\xbcller");
    EXPECT_EQ(property(card, "FN").line, 4);
    EXPECT_EQ(property(card, "BDAY").group, "item1");
    EXPECT_EQ(property(card, "BDAY").value, "1985-04-12");
    EXPECT_TRUE(property(card, "BDAY").has_parameter_value("VALUE", "DATE"));
    EXPECT_TRUE(property(card, "TEL").has_parameter_value("TYPE", "voice"));
    EXPECT_EQ(unescaped_text(property(card, "NOTE").value), "one, two; three\nfour\\");
    EXPECT_EQ(property(card, "X-ABLABEL").line, 7);
}

TEST(VCardReader, Version21QuotedPrintableCharsetsAndBareParameters) {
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
    EXPECT_EQ(property(card, "FN").value,
              "J\xc3\xb6rg Stra\xc3\x9f"
              "e");
    EXPECT_TRUE(property(card, "TEL").has_parameter_value("TYPE", "HOME"));
    EXPECT_EQ(property(card, "NOTE").value, "long line=");
    EXPECT_EQ(property(card, "ORG").value, "Folded At A Blank");
    EXPECT_EQ(property(card, "PHOTO").value, "/9j/4AAQSkZJRgABAQ==");
    EXPECT_EQ(property(card, "BDAY").value, "19700101");
    EXPECT_EQ(property(card, "BDAY").line, 14);
}

TEST(VCardReader, Version4QuotedParametersCaretsAndSeveralCards) {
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
    EXPECT_EQ(adr.parameters[0].values.at(0), "Main St. 1;City: \"Old\" ^ \n");
    EXPECT_EQ(property(cards[0], "ANNIVERSARY").value, "--0612");
    EXPECT_EQ(cards[1].line, 9);
    EXPECT_EQ(property(cards[1], "FN").value, "B");
}

TEST(VCardReader, ValuePartsSplitOnlyAtUnescapedSeparators) {
    EXPECT_EQ(value_parts("a;b\\;c;;d\\", ';'), (std::vector<std::string>{"a", "b;c", "", "d\\"}));
    EXPECT_EQ(value_parts("", ';'), (std::vector<std::string>{""}));
    EXPECT_EQ(unescaped_text("\\N\\x"), "\n\\x");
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
        {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=KOI8-R:A\nEND:VCARD\n", 3, "KOI8-R"},
        {"BEGIN:VCARD\nVERSION:3.0\nEND:VCALENDAR\n", 3, "END:VCALENDAR"},
    };
    for (const auto& c : cases) {
        try {
            read_vcards(c.file);
            ADD_FAILURE() << "read: " << c.file;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.line(), c.line) << c.file;
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos)
                << c.file << " gave: " << e.what();
        }
    }
}

}  // namespace
}  // namespace tamborix
