// The occasions a card gives: its name, each birthday and anniversary in
// every date form, and why a card gives none.
#include <gtest/gtest.h>

#include <string>

#include "exchange/vcard_occasions.h"

namespace tamborix {
namespace {

TEST(CardDates, EveryDateFormWithOrWithoutAYear) {
    const struct {
        const char* value;
        MonthDay day;
    } days[] = {
        {"19850412", {4, 12}},     {"1985-04-12", {4, 12}},           {"--0412", {4, 12}},
        {"--04-12", {4, 12}},      {"1985-04-12T10:00:00Z", {4, 12}}, {"19850412T100000", {4, 12}},
        {" 2000-02-29 ", {2, 29}}, {"1604-12-31", {12, 31}},
    };
    for (const auto& c : days) {
        const auto day = month_day_of_card_date(c.value);
        ASSERT_TRUE(std::holds_alternative<MonthDay>(day)) << c.value;
        EXPECT_EQ(std::get<MonthDay>(day), c.day) << c.value;
    }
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
        EXPECT_EQ(std::get<std::string>(day), c.reason) << c.value;
    }
}

std::string card(const std::string& body, const char* version = "3.0") {
    return "BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" + body + "END:VCARD\r\n";
}

TEST(CardOccasions, NamesDatesAndReasons) {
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
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "11|Peter Miller|no date",
                           "19|Text Day|BDAY given as text",
                           "21||no name",
                           "37|Wed \"Joe\", Jr.|no day in the date",
                       }));
}

TEST(CardOccasions, FieldsAreConvertedAndCutAsTheEntryScreenStoresThem) {
    const std::string long_name(300, 'x');
    const std::string file = card("FN:  \xc3\x89mile \xe2\x82\xac\r\nBDAY:--0704\r\n") +
                             card("FN:" + long_name + "\r\nBDAY:--0704\r\n");
    const ImportBatch batch = occasions_of_cards(read_vcards(file));
    ASSERT_EQ(batch.occasions.size(), 2u);
    EXPECT_EQ(batch.occasions[0].record.name.str(), "\x90mile ?");
    EXPECT_EQ(batch.occasions[1].record.name.str(), std::string(254, 'x'));
}

}  // namespace
}  // namespace tamborix
