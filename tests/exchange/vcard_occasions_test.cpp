// The occasions a card gives: its name, each birthday and anniversary in
// every date form, and why a card gives none.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "exchange/file_text.h"
#include "exchange/format_error.h"
#include "exchange/vcard_occasions.h"
#include "support/utf16_text.h"

namespace tamborix {
namespace {

// The function gives back one variant: a month_day when the value names a day, or a string with
// the reason when it does not. Accepted values lose their year, so "1985-04-12" and "--0412" have
// to compare equal.
TEST(CardDates, EveryDateFormWithOrWithoutAYear) {
    using namespace std::chrono;
    // A time after the T is ignored, blanks around the value are trimmed, and 29 February passes
    // here with the leap year 2000 in front of it.
    const struct {
        const char* value;
        std::chrono::month_day day;
    } days[] = {
        {"19850412", April / 12},
        {"1985-04-12", April / 12},
        {"--0412", April / 12},
        {"--04-12", April / 12},
        {"1985-04-12T10:00:00Z", April / 12},
        {"19850412T100000", April / 12},
        {" 2000-02-29 ", February / 29},
        {"1604-12-31", December / 31},
    };
    for (const auto& c : days) {
        const auto day = month_day_of_card_date(c.value);
        // ASSERT leaves the test at the first value that gives the wrong alternative. With EXPECT,
        // the std::get below would throw bad_variant_access and the failing value would be harder
        // to find.
        ASSERT_TRUE(std::holds_alternative<std::chrono::month_day>(day)) << c.value;
        EXPECT_EQ(std::get<std::chrono::month_day>(day), c.day) << c.value;
    }
    // The reason depends on how far the value can be read. "1985-04" has a valid shape but stops
    // before the day, "---12" has a day and no month, "1985-02-30" is complete but February has no
    // 30th, and "12.04.1985" fits no accepted form.
    const struct {
        const char* value;
        const char* reason;
    } reasons[] = {
        {"1985", "no day in the date"},
        {"1985-04", "no day in the date"},
        {"--04", "no day in the date"},
        {"---12", "no month in the date"},
        {"1985-02-30", "not a day of the calendar"},
        {"--1301", "not a day of the calendar"},
        {"April 12", "unreadable date"},
        {"", "unreadable date"},
        {"12.04.1985", "unreadable date"},
    };
    for (const auto& c : reasons) {
        const auto day = month_day_of_card_date(c.value);
        ASSERT_TRUE(std::holds_alternative<std::string>(day)) << c.value;
        // The exact wording matters because the same strings turn up as reasons in a batch's
        // skipped list, as "no day in the date" does for BDAY:1985 further down.
        EXPECT_EQ(std::get<std::string>(day), c.reason) << c.value;
    }
}

// The body must consist of whole lines, each with its own CRLF, because END:VCARD is appended
// straight after it. BEGIN and VERSION come first, so the body starts on the card's third line;
// the expected line numbers are counted from that.
std::string card(const std::string& body, const char* version = "3.0") {
    return "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" + body + "END:VCARD\r\n";
}

// The last card lands in both lists: its anniversary is kept although its BDAY names no day. The
// fifth has a good date, but a blank FN and an N of empty parts leave it without a name, so it
// gives no occasion.
TEST(CardOccasions, NamesDatesAndReasons) {
    // The number beside each card is the line of its BEGIN in the joined file. The first card has
    // five lines, so the second starts at 6. Adding or removing a body line shifts the numbers of
    // the cards after it in both expected lists.
    const std::string file =
        card("FN:Ann Smith\r\nBDAY:1980-03-14\r\n") +                              // 1
        card("N:Gray;Lucy;Anna,Maria;Dr.;Jr.\r\nBDAY:--1228\r\n") +                // 6
        card("FN:Peter Miller\r\nTEL:1\r\n") +                                     // 11
        card("FN:Text Day\r\nBDAY;VALUE=text:circa 1800\r\n", "4.0") +             // 16
        card("FN:  \r\nN:;;;;\r\nBDAY:19900101\r\n") +                             // 21
        card("FN:Both\r\nBDAY:--0101\r\nANNIVERSARY:20100612\r\n", "4.0") +        // 27
        card("FN:Wed \"Joe\", Jr.\r\nX-ANNIVERSARY:2010-06-12\r\nBDAY:1985\r\n");  // 33
    const ImportBatch batch = occasions_of_cards(read_vcards(file));

    std::vector<std::string> got;
    for (const auto& o : batch.occasions)
        got.push_back(o.record.name.str() + "|" + o.record.date.str() + "|" +
                      o.record.occasion.str() + "|" + std::to_string(o.line));
    // Without an FN the name is built from N as prefix, given, additional, family and suffix, with
    // the comma in "Anna,Maria" turned into a blank. Double quotes become single ones in the
    // stored name. An occasion carries the line of its card, not of its date, so both entries of
    // the sixth card say 27.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Ann Smith|03/14|BIRTHDAY|1",
                       "Dr. Lucy Anna Maria Gray Jr.|12/28|BIRTHDAY|6",
                       "Both|01/01|BIRTHDAY|27",
                       "Both|06/12|ANNIVERSARY|27",
                       "Wed 'Joe', Jr.|06/12|ANNIVERSARY|33",
                   }));

    std::vector<std::string> skipped;
    for (const auto& s : batch.skipped)
        skipped.push_back(std::to_string(s.line) + "|" + s.who + "|" + s.reason);
    // The line has two meanings here. A card without a date or a name is reported at its BEGIN (11
    // and 21), while a failed date is reported at its own property: the last card begins at 33 and
    // its BDAY is the fifth line, so 37. The name is given as written, with its double quotes.
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "11|Peter Miller|no date",
                           "19|Text Day|BDAY given as text",
                           "21||no name",
                           "37|Wed \"Joe\", Jr.|no day in the date",
                       }));
}

// A photo as address books write it: base64 folded over many lines.
std::string folded_photo(const char* property, int lines) {
    // The property text must end with its colon, since the first run of data follows on the same
    // line.
    std::string photo = property;
    for (int i = 0; i < lines; ++i) photo += (i == 0 ? "" : " ") + std::string(74, 'A') + "\r\n";
    return photo;
}

// Occasions come first and skips after them, whatever their order in the file. Because both share
// one list, an expected list with no "skipped:" entry also proves that nothing was skipped.
std::vector<std::string> occasions_and_skips(const ImportBatch& batch) {
    std::vector<std::string> got;
    // This compares the name as written, since the stored one is converted and may lose letters. A
    // uid would show up as a suffix; the Nextcloud card has a UID property and expects none, so
    // both ways of reading cards must leave it empty.
    for (const auto& o : batch.occasions)
        got.push_back(std::to_string(o.line) + "|" + o.who + "|" + o.record.date.str() + "|" +
                      o.record.occasion.str() + (o.uid.empty() ? "" : "|uid " + o.uid));
    for (const auto& s : batch.skipped)
        got.push_back(std::to_string(s.line) + "|" + s.who + "|skipped: " + s.reason);
    return got;
}

// Files in the shapes address books write, each with every occasion it
// gives: line of the card, name as written, date, occasion.
TEST(CardOccasions, TheShapesAddressBooksWrite) {
    // In the Outlook card the NOTE ends in a soft break, so BDAY:20200101 is still part of the
    // note and only 19700315 is a birthday. Apple labels are matched to dates by group, even when
    // the label comes first, as item2 does in the second card. A date with no label, or with the
    // wrapped label Other, counts as ANNIVERSARY; a label of the user's own becomes the occasion,
    // cut to fit.
    const struct {
        const char* book;
        std::string file;
        std::vector<std::string> occasions;
    } books[] = {
        {"Apple Contacts",
         "BEGIN:VCARD\r\n"
         "VERSION:3.0\r\n"
         "N:Ångström;Zoë;;;\r\n"
         "FN:Zoë Ångström\r\n"
         "BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-20\r\n"
         "item1.X-ABDATE;type=pref:2001-06-09\r\n"
         "item1.X-ABLabel:_$!<Anniversary>!$_\r\n"
         "item2.X-ABDATE:19900520\r\n"
         "item2.X-ABLabel:Name day\r\n"
         "item3.X-ABDATE:2010-01-02\r\n"
         "item3.X-ABLabel:_$!<Other>!$_\r\n" +
             folded_photo("PHOTO;ENCODING=b;TYPE=JPEG:", 400) +
             "END:VCARD\r\n"
             "BEGIN:VCARD\r\n"
             "VERSION:3.0\r\n"
             "FN:Noa Levi נועה לוי\r\n"
             "item2.X-ABLabel:Name day\r\n"
             "item1.X-ABDATE:2015-07-01\r\n"
             "item2.X-ABDATE:2015-03-19\r\n"
             "item3.X-ABDATE:2015-04-04\r\n"
             "item3.X-ABLabel:A label far longer than the occasion column\r\n"
             "END:VCARD\r\n",
         {"1|Zoë Ångström|05/20|BIRTHDAY", "1|Zoë Ångström|06/09|ANNIVERSARY",
          "1|Zoë Ångström|05/20|Name day", "1|Zoë Ångström|01/02|ANNIVERSARY",
          "413|Noa Levi נועה לוי|07/01|ANNIVERSARY", "413|Noa Levi נועה לוי|03/19|Name day",
          "413|Noa Levi נועה לוי|04/04|A label far longer"}},
        {"Google Contacts",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Иван Петров\r\nN:Петров;Иван;;;\r\n"
         "BDAY:1985-01-05\r\nitem1.X-ABDATE:2010-06-12\r\n"
         "item1.X-ABLabel:_$!<Anniversary>!$_\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Олег Иванов\r\nBDAY:1985-01-05\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:سارة أحمد\r\nBDAY:--0317\r\nEND:VCARD\r\n",
         {"1|Иван Петров|01/05|BIRTHDAY", "1|Иван Петров|06/12|ANNIVERSARY",
          "9|Олег Иванов|01/05|BIRTHDAY", "14|سارة أحمد|03/17|BIRTHDAY"}},
        {"Outlook, vCard 2.1 in Windows-1252",
         "BEGIN:VCARD\r\n"
         "VERSION:2.1\r\n"
         "N;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
         "FN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FC=\r\n"
         "ller\r\n"
         "NOTE;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:Gr=FC=DFe, =80 5 =\r\n"
         "an alle=0D=0A=\r\n"
         "BDAY:20200101\r\n"
         "BDAY:19700315\r\n"
         "X-MS-ANNIVERSARY:20010609\r\n"
         "END:VCARD\r\n",
         {"1|Jürgen Müller|03/15|BIRTHDAY", "1|Jürgen Müller|06/09|ANNIVERSARY"}},
        {"Thunderbird",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Żółć;Łukasz;;;\r\nFN:Łukasz Żółć\r\n"
         "BDAY;VALUE=DATE:19800704\r\nANNIVERSARY;VALUE=DATE:20050101\r\nEND:VCARD\r\n",
         {"1|Łukasz Żółć|07/04|BIRTHDAY", "1|Łukasz Żółć|01/01|ANNIVERSARY"}},
        {"Evolution",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ελένη Παπαδοπούλου\nBDAY:1970-02-28\n"
         "X-EVOLUTION-ANNIVERSARY:2001-06-09\nEND:VCARD\n",
         {"1|Ελένη Παπαδοπούλου|02/28|BIRTHDAY", "1|Ελένη Παπαδοπούλου|06/09|ANNIVERSARY"}},
        {"KAddressBook",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Çağrı Yılmaz\nBDAY:1988-10-29\n"
         "X-KADDRESSBOOK-X-Anniversary:2001-06-09\nEND:VCARD\n",
         {"1|Çağrı Yılmaz|10/29|BIRTHDAY", "1|Çağrı Yılmaz|06/09|ANNIVERSARY"}},
        {"Nextcloud",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:5b1c\r\nFN:王小明\r\nBDAY;VALUE=DATE:19800229\r\n"
         "X-ANNIVERSARY:2012-12-12\r\nEND:VCARD\r\n",
         {"1|王小明|02/29|BIRTHDAY", "1|王小明|12/12|ANNIVERSARY"}},
        {"Android, vCard 2.1 quoted-printable",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EA=B9=80;=EB=AF=BC=EC=A4=80;;;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EA=B9=80=EB=AF=BC=\r\n"
         "=EC=A4=80\r\n"
         "BDAY:1975-11-03\r\nEND:VCARD\r\n",
         {"1|김민준|11/03|BIRTHDAY"}},
        {"8-bit vCard 2.1 in ISO-8859-15, KOI8-R and Shift_JIS",
         "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-15:\xa6\xe1rka Nov\xe1kov\xe1\n"
         "BDAY:1992-08-08\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=KOI8-R:\xef\xcc\xc5\xc7 \xe9\xd7\xc1\xce\xcf\xd7\n"
         "BDAY:19850105\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=SHIFT_JIS:\x8eR\x93"
         "c\x89\xd4\x8eq \x82\xe2\x82\xdc\x82\xbe \x82\xcd\x82\xc8\x82\xb1\n"
         "BDAY:19990909\nEND:VCARD\n",
         {"1|Šárka Nováková|08/08|BIRTHDAY", "6|Олег Иванов|01/05|BIRTHDAY",
          "11|山田花子 やまだ はなこ|09/09|BIRTHDAY"}},
        {"UTF-16LE with its byte order mark",
         test_support::utf16le_file(
             u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nguyễn Văn An\r\nBDAY:1990-09-02\r\n"
             u"END:VCARD\r\n"),
         {"1|Nguyễn Văn An|09/02|BIRTHDAY"}},
        {"labels written out, and a wrapped label of the book's own",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nitem1.X-ABDATE:--0304\nitem1.X-ABLabel:birthday\n"
         "item2.X-ABDATE:--0405\nitem2.X-ABLabel: Anniversary \n"
         "item3.X-ABDATE:--0506\nitem3.X-ABLabel:_$!<Graduation>!$_\nEND:VCARD\n",
         {"1|Ann|03/04|BIRTHDAY", "1|Ann|04/05|ANNIVERSARY", "1|Ann|05/06|Graduation"}},
        {"a label's group named in another case",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nITEM1.X-ABDATE:2001-06-09\n"
         "item1.X-ABLabel:Name day\nEND:VCARD\n",
         {"1|Ann|06/09|Name day"}},
        {"one day written twice, in the standard and the address book's way",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nX-ANNIVERSARY:2001-06-09\n"
         "X-EVOLUTION-ANNIVERSARY:2001-06-09\nitem1.X-ABDATE:2001-06-09\nEND:VCARD\n",
         {"1|Ann|06/09|ANNIVERSARY"}},
    };
    for (const auto& b : books) {
        // This turns the UTF-16LE file into UTF-8, which the card reader needs, as it refuses
        // UTF-16. Names in KOI8-R or Shift_JIS must come through with their bytes intact, because
        // only the reader knows each property's CHARSET.
        const std::string text = utf8_of_file_text(b.file);
        // Both routes are held to one list: this one goes straight from text to occasions, the
        // next builds complete cards first. A property the direct route wrongly drops shows up as
        // a difference here.
        EXPECT_EQ(occasions_and_skips(occasions_of_card_text(text)), b.occasions) << b.book;
        EXPECT_EQ(occasions_and_skips(occasions_of_cards(read_vcards(text))), b.occasions)
            << b.book;
    }
}

// The stored form is checked, not the written one: the blanks in front go, É becomes the single
// byte 0x90, and the euro sign, which the stored character set lacks, becomes a question mark.
TEST(CardOccasions, FieldsAreConvertedAndCutAsTheEntryScreenStoresThem) {
    const std::string long_name(300, 'x');
    const std::string file = card("FN:  \xc3\x89mile \xe2\x82\xac\r\nBDAY:--0704\r\n") +
                             card("FN:" + long_name + "\r\nBDAY:--0704\r\n");
    const ImportBatch batch = occasions_of_cards(read_vcards(file));
    // Both cards must have given an occasion before the list is indexed.
    ASSERT_EQ(batch.occasions.size(), 2u);
    EXPECT_EQ(batch.occasions[0].record.name.str(), "\x90mile ?");
    // A name of 300 characters keeps its first 254, and the card still gives its occasion.
    EXPECT_EQ(batch.occasions[1].record.name.str(), std::string(254, 'x'));
}

// A card is named once for each reason its dates fail, at the first date
// that failed so: a card of many unreadable dates is one line of the
// report.
TEST(CardOccasions, ACardIsNamedOnceForEachReasonItsDatesFail) {
    const std::string file = card(
        "FN:Ann\r\nBDAY:soon\r\nBDAY:1985\r\nX-ANNIVERSARY:later\r\nBDAY:--0101\r\n"
        "item1.X-ABDATE:2001-02\r\n");
    for (const ImportBatch& batch :
         {occasions_of_card_text(file), occasions_of_cards(read_vcards(file))})
        EXPECT_EQ(occasions_and_skips(batch), (std::vector<std::string>{
                                                  "1|Ann|01/01|BIRTHDAY",
                                                  "4|Ann|skipped: unreadable date",
                                                  "5|Ann|skipped: no day in the date",
                                              }));
}

// The properties dropped as the cards are read are still checked: a
// character set nobody knows fails the file, as it does when every
// property is kept.
TEST(CardOccasions, AnUnknownCharacterSetFailsTheFileEvenWhereNoOccasionIs) {
    // The NOTE is the fifth line of the card and plays no part in any occasion; the name and
    // birthday before it are good, so only its character set can fail the file.
    const std::string file = card("FN:Ann\r\nBDAY:--0101\r\nNOTE;CHARSET=X-NO-SUCH-SET:a\r\n");
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
    // different types, and the braced list needs one.
    for (const auto& read :
         {+[](const std::string& f) { return occasions_of_card_text(f); },
          +[](const std::string& f) { return occasions_of_cards(read_vcards(f)); }}) {
        try {
            read(file);
            // Reached only when no exception was thrown. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "read";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.line(), 5);
            EXPECT_STREQ(e.what(), "unknown character set X-NO-SUCH-SET");
        }
    }
}

}  // namespace
}  // namespace tamborix
