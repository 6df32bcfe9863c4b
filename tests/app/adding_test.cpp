// The occasion entry screen and adding an occasion.
#include <string>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

// Drives the running program through a terminal session, sending keys and waiting for prompts at
// fixed rows and columns, then compares the whole occasion file with the expected bytes. A test
// that needs existing records writes them before start(). The two helpers then run in order:
// open_adding_dialogue ends at the name prompt, where enter_record begins, and enter_record ends
// at the confirmation, which each test answers itself. The parameterised fixtures below reuse
// these steps for names and dates.
class Adding : public AppTest {
  protected:
    // From the start screen to the adding dialogue's first prompt.
    void open_adding_dialogue() {
        // Found by its text and not at a fixed row, so the helper serves with and without records
        // in the file. A failing ASSERT leaves only the helper, not the test that called it.
        ASSERT_TRUE(wait_for_row_with(menu_text, 30s));
        session().send("u");
        ASSERT_TRUE(wait_for_fresh_entry_screen());
        session().send("a");
        ASSERT_TRUE(wait_for(7, 1, name_prompt));
    }

    // Name, date and occasion, each waited for, up to the confirmation.
    void enter_record(const std::string& name, const std::string& date,
                      const std::string& occasion) {
        session().send(name + "\r");
        ASSERT_TRUE(wait_for(8, 7, date_prompt));
        session().send(date + "\r");
        ASSERT_TRUE(wait_for(9, 4, occasion_prompt));
        session().send(occasion + "\r");
        ASSERT_TRUE(wait_for(11, 1, confirm_prompt));
    }
};

TEST_F(Adding, PromptsInPlaceRefusedDateAskedAgainAndTheBytesAppended) {
    start();  // a first run: there is no occasion file yet
    ASSERT_TRUE(wait_for_row_with(menu_text, 30s));
    // The capital here and the small "u" in open_adding_dialogue between them cover both cases of
    // the key.
    session().send("U");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    EXPECT_EQ(row(1), padded(std::string(30, '*'), 28));
    EXPECT_EQ(row(2), padded("*   OCCASION ENTRY PROGRAM   *", 28));
    EXPECT_EQ(row(3), padded(std::string(30, '*'), 28));
    EXPECT_EQ(row(6), padded("(A)dd name, (D)elete name, ESCape to exit"));
    // The entry screen makes the file.
    ASSERT_TRUE(exists(occasion_file));
    EXPECT_EQ(occasions(), "");

    session().send("a");
    ASSERT_TRUE(wait_for(7, 1, name_prompt));
    EXPECT_TRUE(session().wait_until([](const TerminalSession& s) {
        return s.cursor() == e2e::EmulatorCursor{7, 23, true};
    }));
    session().send("ANN\r");
    ASSERT_TRUE(wait_for(8, 7, date_prompt));

    // '3/12' has no '/' as its third character: asked again at row 8.
    session().send("3/12");
    // The cursor stands at column 35 before anything is typed as well as after a refusal. Waiting
    // for the echo first keeps the next wait from being met by the earlier state.
    ASSERT_TRUE(wait_for(8, 35, "3/12"));
    session().send("\r");
    ASSERT_TRUE(session().wait_until([](const TerminalSession& s) {
        return s.cursor() == e2e::EmulatorCursor{8, 35, true};
    }));
    EXPECT_EQ(row(9), blank_row);
    session().send("03/14\r");
    ASSERT_TRUE(wait_for(9, 4, occasion_prompt));
    EXPECT_EQ(row(8), padded(date_prompt + "03/14", 7));

    // No occasion typed: stored as NONE.
    session().send("\r");
    ASSERT_TRUE(wait_for(11, 1, confirm_prompt));
    // Lower case is no answer: the question comes again two rows lower.
    session().send("y\r");
    ASSERT_TRUE(wait_for(13, 1, confirm_prompt));
    // Neither reaching the confirmation nor a refused answer may write anything.
    EXPECT_EQ(occasions(), "");

    // A leading blank is dropped, so this is "Y".
    session().send(" Y\r");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    // Spelled out byte by byte and not built with record_line, so the quoting and the line end are
    // checked independently of that helper.
    EXPECT_EQ(occasions(),
              "\x22\x41\x4E\x4E\x22\x2C\x22\x30\x33\x2F\x31\x34\x22\x2C\x22\x4E"
              "\x4F\x4E\x45\x22\x0D\x0A");
}

struct TypedName {
    const char* label;
    std::string typed;
    std::string stored;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypedName.
void PrintTo(const TypedName& param, std::ostream* out) {
    *out << param.label;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// beside the one from Adding.
class AddingNames : public Adding, public ::testing::WithParamInterface<TypedName> {};

TEST_P(AddingNames, TheFirstItemOfTheTypedNameIsAppendedAfterTheRecordsThere) {
    const std::string existing = record_line("BOB", "05/05", "WEDDING");
    write_occasions(existing);
    start();
    open_adding_dialogue();
    enter_record(GetParam().typed, "03/14", "BIRTHDAY");
    session().send("Y\r");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    // The old record must still stand unchanged in front of the new one.
    EXPECT_EQ(occasions(), existing + record_line(GetParam().stored, "03/14", "BIRTHDAY"));
}

// The comma ends an unquoted name, so Smith, John is stored as Smith, while the quoted one keeps
// its comma and loses its quotes. Labels become part of the test names: they must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, AddingNames,
    ::testing::Values(TypedName{"QuotedWithComma", "\"Smith, John\"", "Smith, John"},
                      TypedName{"UnquotedStopsAtComma", "Smith, John", "Smith"},
                      TypedName{"LeadingBlanksDropped", "  Smith", "Smith"}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

// The date's form is checked, not the calendar: a '/' third, a month text not
// above "12" and a day text not above "31".
struct TypedDate {
    const char* label;
    std::string typed;
    // When false, the test goes on to answer with 03/14.
    bool accepted;
};

void PrintTo(const TypedDate& param, std::ostream* out) {
    *out << param.label;
}

class AddingDates : public Adding, public ::testing::WithParamInterface<TypedDate> {};

TEST_P(AddingDates, OnlyTheDateFormIsAcceptedAndAnotherIsAskedForAgain) {
    const TypedDate& date = GetParam();
    start();
    open_adding_dialogue();
    session().send("ANN\r");
    ASSERT_TRUE(wait_for(8, 7, date_prompt));
    session().send(date.typed);
    ASSERT_TRUE(wait_for(8, 35, date.typed));
    session().send("\r");
    // What the file should hold in the end: the typed date, unless a refusal below replaces it.
    std::string stored = date.typed;
    if (!date.accepted) {
        // Asked again in the same place, nothing below it.
        ASSERT_TRUE(session().wait_until(
            [](const TerminalSession& s) {
                return s.cursor() == e2e::EmulatorCursor{8, 35, true};
            },
            e2e::default_timeout, "the date asked for again at row 8, column 35"));
        // A blank row 9 shows that the occasion prompt did not follow the refused date.
        EXPECT_EQ(row(9), blank_row);
        stored = "03/14";
        session().send(stored + "\r");
    }
    ASSERT_TRUE(wait_for(9, 4, occasion_prompt));
    // After a refusal this also shows the new date standing where the refused one was: 03/14 over
    // 13/01, for example.
    EXPECT_EQ(text(8, 35, stored.size()), stored);
    session().send("\r");
    ASSERT_TRUE(wait_for(11, 1, confirm_prompt));
    session().send("Y\r");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    EXPECT_EQ(occasions(), record_line("ANN", stored, "NONE"));
}

// 02/31 and 00/00 pass because no calendar is consulted. 1/05 fails as its third character is 0,
// and 0314 as its third is 1. 01/5 is expected to pass although the text "5" alone sorts above
// "31".
INSTANTIATE_TEST_SUITE_P(
    Dates, AddingDates,
    ::testing::Values(
        TypedDate{"MonthAbove12", "13/01", false}, TypedDate{"Month20", "20/01", false},
        TypedDate{"DayAbove31", "12/32", false}, TypedDate{"HyphenSeparator", "03-14", false},
        TypedDate{"DotSeparator", "03.14", false}, TypedDate{"OneDigitMonth", "1/05", false},
        TypedDate{"NoSeparator", "0314", false}, TypedDate{"DayNotInTheMonth", "02/31", true},
        TypedDate{"Zeros", "00/00", true}, TypedDate{"OneDigitDay", "12/3", true},
        TypedDate{"DayTextBelow31", "01/5", true}, TypedDate{"LastDayOfTheYear", "12/31", true}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

TEST_F(Adding, AnsweringNStoresNothingAndShowsTheEntryScreenAgain) {
    const std::string existing = record_line("BOB", "05/05", "WEDDING");
    write_occasions(existing);
    start();
    open_adding_dialogue();
    enter_record("ANN", "03/14", "BIRTHDAY");
    session().send("N\r");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    EXPECT_EQ(occasions(), existing);
}

TEST_F(Adding, EscapeOnTheEntryScreenGoesBackToTheStartScreen) {
    // Dated in the current month so that the start screen lists it; that one row puts the end line
    // at row 7 and the menu at row 9.
    write_occasions(record_line("BOB", m_dates.this_month_other_day(), "WEDDING"));
    start();
    ASSERT_TRUE(wait_for(9, 1, menu_text));
    session().send("U");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    // Taken before the key is sent: the output already holds the title from the first start
    // screen, and only one drawn after this point counts.
    const std::size_t mark = session().output().size();
    session().press(Key::Escape);

    ASSERT_TRUE(wait_for(7, 26, end_of_data));
    EXPECT_TRUE(title_shown_since(mark));
    EXPECT_EQ(row(6), listing_row("BOB", m_dates.this_month_other_day(), "WEDDING"));
    EXPECT_TRUE(wait_for(9, 1, menu_text));
}

}  // namespace
}  // namespace tamborix::app_test
