// Contact cards in the shapes address books write them (one file each in
// tests/app/address_books), imported by the real program into an empty
// occasion file, read back byte by byte: names in every script spelt in
// code page 437, Latin letters where the page lacks a character.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/command_test_support.h"

namespace tamborix::app_test {
namespace {

class AddressBookImport : public Commands {};

struct AddressBook {
    const char* file;
    // The beginning of the last line of the answer.
    const char* summary;
    std::vector<std::string> records;  // code page 437, in the file's order
    std::string errors = "";           // standard error, in a UTF-8 locale
};

const AddressBook address_books[] = {
    // Version 3.0, dates with and without a year, grouped properties, a
    // labelled anniversary.
    {"google.vcf",
     "added 4, already there 0, skipped 0, repeated 1",
     {record_line("Jos\x82 M\x81ller", "04/12", "BIRTHDAY"),
      record_line("Jos\x82 M\x81ller", "06/19", "ANNIVERSARY"),
      record_line("Ivan Petrov", "05/01", "BIRTHDAY"),
      record_line("gimminjun", "10/09", "BIRTHDAY")},
     // Ivan Petrov is there twice, once in Cyrillic: one record, both named
     // as their cards write them.
     "tamborix: --import: google.vcf:11 (\u0418\u0432\u0430\u043d "
     "\u041f\u0435\u0442\u0440\u043e\u0432) and google.vcf:17 (Ivan Petrov) give the same "
     "record, added once: Ivan Petrov 05/01 BIRTHDAY\n"},
    // Photos folded over a hundred lines; a year of 1604 for none; dates
    // labelled as an anniversary and with a label of the person's own.
    {"apple.vcf",
     "added 5, already there 0, skipped 0",
     {record_line("Sofia Papadopoulou", "11/23", "BIRTHDAY"),
      record_line("Sofia Papadopoulou", "09/17", "ANNIVERSARY"),
      record_line("Sofia Papadopoulou", "09/18", "Name day"),
      record_line("Rehor Cermak", "02/28", "BIRTHDAY"),
      record_line("Bjorn Soren", "03/07", "BIRTHDAY")}},
    // Version 2.1, quoted-printable with soft line breaks, one inside a
    // UTF-8 sequence; Latin-1; Windows-1252 (0x83 is the florin sign) with
    // the anniversary this address book writes.
    {"outlook.vcf",
     "added 4, already there 0, skipped 0",
     {record_line("Fran\x87ois Lef\x8avre", "03/15", "BIRTHDAY"),
      record_line("Lukasz Zolc", "07/04", "BIRTHDAY"),
      record_line("J\x81rgen M\x81ller \x9f", "08/31", "BIRTHDAY"),
      record_line("J\x81rgen M\x81ller \x9f", "05/21", "ANNIVERSARY")}},
    // Version 4.0, VALUE=DATE; a birthday and an anniversary on one card.
    {"thunderbird.vcf",
     "added 3, already there 0, skipped 0",
     {record_line("Agaoglu Sukru Ince", "04/12", "BIRTHDAY"),
      record_line("Agaoglu Sukru Ince", "06/19", "ANNIVERSARY"),
      record_line("Zo\x89 \x8fngstr\x94m", "12/24", "BIRTHDAY")}},
    // Its own anniversary property.
    {"evolution.vcf",
     "added 3, already there 0, skipped 0",
     {record_line("Nguyen Thi Minh Khai", "07/30", "BIRTHDAY"),
      record_line("Nguyen Thi Minh Khai", "10/10", "ANNIVERSARY"),
      record_line("Eleni Georgiou", "01/31", "BIRTHDAY")}},
    // Line feeds alone; a date with a time; the common anniversary and its
    // own beside it.
    {"kaddressbook.vcf",
     "added 3, already there 0, skipped 0",
     {record_line("dwd khn", "02/28", "BIRTHDAY"), record_line("dwd khn", "09/17", "ANNIVERSARY"),
      record_line("dwd khn", "09/18", "ANNIVERSARY")}},
    // Version 4.0, dates without a year (--MMDD); Han read as pinyin.
    {"nextcloud.vcf",
     "added 3, already there 0, skipped 0",
     {record_line("wang xiao ming", "04/12", "BIRTHDAY"),
      record_line("shan tian tai lang", "01/01", "BIRTHDAY"),
      record_line("yamada hanako", "11/03", "BIRTHDAY")}},
    // Version 2.1, every name quoted-printable UTF-8.
    {"android.vcf",
     "added 2, already there 0, skipped 0",
     {record_line("Ol'ga Smirnova", "09/09", "BIRTHDAY"),
      record_line("mhmd 'ly", "12/01", "BIRTHDAY")}},
};

// The answer's last line, without its line end.
std::string last_line(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    const std::size_t end_of_previous = text.rfind('\n');
    return end_of_previous == std::string::npos ? text : text.substr(end_of_previous + 1);
}

TEST_F(AddressBookImport, EveryRecordOfEveryAddressBookByteForByte) {
    for (const AddressBook& book : address_books) {
        write_file(book.file, e2e::read_file(std::string(TAMBORIX_ADDRESS_BOOKS "/") + book.file));
        std::remove(m_directory.file(occasion_file).c_str());
        std::string expected;
        for (const std::string& record : book.records) expected += record;

        const Outcome outcome = run(std::string("--import ") + book.file, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(outcome.status, 0) << book.file << ": " << outcome.errors;
        EXPECT_EQ(last_line(outcome.output), book.summary) << book.file << ": " << outcome.output;
        EXPECT_EQ(outcome.errors, book.errors) << book.file;
        EXPECT_EQ(occasions(), expected) << book.file;

        // What was written is what the cards give: read again, nothing new.
        const Outcome again = run(std::string("--import ") + book.file);
        EXPECT_EQ(again.status, 0) << book.file << ": " << again.errors;
        EXPECT_TRUE(last_line(again.output).starts_with("added 0, "))
            << book.file << ": " << again.output;
        EXPECT_EQ(occasions(), expected) << book.file;
    }
}

}  // namespace
}  // namespace tamborix::app_test
