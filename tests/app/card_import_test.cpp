// Contact files in other character sets imported by the real program: a
// file saved in UTF-16, a version 2.1 card in Windows-1252, and a character
// set nobody knows, which adds nothing from any file named.
#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"
#include "app/command_test_support.h"
#include "support/utf16_text.h"

namespace tamborix::app_test {
namespace {

class CardImport : public Commands {};

const std::string outlook_card =
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
    "FN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FC=\r\n"
    "ller\r\n"
    "BDAY:19700315\r\n"
    "X-MS-ANNIVERSARY:20010609\r\n"
    "END:VCARD\r\n";

TEST_F(CardImport, WideAndEightBitFilesGiveTheirNamesInTheCodePage) {
    write_file("apple.vcf", test_support::utf16le_file(
                                u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Ångström\r\n"
                                u"BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-20\r\n"
                                u"item1.X-ABDATE:2015-03-19\r\nitem1.X-ABLabel:Name day\r\n"
                                u"END:VCARD\r\n"));
    write_file("outlook.vcf", outlook_card);
    const Outcome outcome = run("--import apple.vcf outlook.vcf");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    EXPECT_NE(outcome.output.find("added 4"), std::string::npos) << outcome.output;
    // ë, Å, ö and ü as code page 437 holds them: 89, 8F, 94 and 81.
    EXPECT_EQ(occasions(), record_line("Zo\x89 \x8fngstr\x94m", "05/20", "BIRTHDAY") +
                               record_line("Zo\x89 \x8fngstr\x94m", "03/19", "Name day") +
                               record_line("J\x81rgen M\x81ller", "03/15", "BIRTHDAY") +
                               record_line("J\x81rgen M\x81ller", "06/09", "ANNIVERSARY"));
}

TEST_F(CardImport, AnUnknownCharacterSetIsNamedAndNothingIsAdded) {
    const std::string before = record_line("PETER", "01/02", "WEDDING");
    write_occasions(before);
    write_file("outlook.vcf", outlook_card);
    write_file(
        "odd.vcf",
        "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=X-MAC-KLINGON:Ann\nBDAY:19800101\nEND:VCARD\n");
    const Outcome outcome = run("--import outlook.vcf odd.vcf");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find("odd.vcf:3: unknown character set X-MAC-KLINGON"),
              std::string::npos)
        << outcome.errors;
    EXPECT_TRUE(one_line(outcome.errors)) << outcome.errors;
    EXPECT_EQ(occasions(), before);
}

}  // namespace
}  // namespace tamborix::app_test
