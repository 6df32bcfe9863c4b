// Deleting occasions from the occasion entry screen.
#include <string>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

class Deleting : public AppTest {
  protected:
    // From the start screen to the delete dialogue's name entry.
    void open_delete_dialogue() {
        ASSERT_TRUE(wait_for_row_with(menu_text, 30s));
        session().send("U");
        ASSERT_TRUE(wait_for_fresh_entry_screen());
        session().send("d");
        ASSERT_TRUE(session().wait_until(
            [](const TerminalSession& s) {
                return s.cursor() == e2e::EmulatorCursor{15, 3, true};
            },
            e2e::default_timeout, "the name entry's cursor at row 15, column 3"));
    }

    // An offer on row 17 and the question under it.
    bool wait_for_offer(std::string_view offer) {
        return session().wait_until(
            [&](const TerminalSession&) {
                return shows(17, 1, offer) && row(18) == padded(delete_question);
            },
            e2e::default_timeout,
            "the offer '" + std::string(offer) + "' on row 17, the question on row 18");
    }
};

TEST_F(Deleting, EnterAloneGoesBackToTheEntryScreenAndTouchesNoFile) {
    const std::string file = record_line("Smith A", "03/14", "BIRTHDAY");
    write_occasions(file);
    const unsigned long inode = inode_of(occasion_file);
    start();
    open_delete_dialogue();
    EXPECT_EQ(row(7), padded("Enter the name of the person you wish to delete from the TAMBORIX"));
    EXPECT_EQ(row(8), padded("file EXACTLY as you previously entered or <<RETURN>> to exit."));
    EXPECT_EQ(row(14), padded("-----------NAME-----------"));
    EXPECT_EQ(row(15), padded("? "));

    session().send("\r");
    ASSERT_TRUE(wait_for_fresh_entry_screen());
    EXPECT_EQ(occasions(), file);
    EXPECT_EQ(inode_of(occasion_file), inode);
    EXPECT_FALSE(exists(temporary_file));
}

TEST_F(Deleting, EveryRecordOfTheFirstThreeLettersIsOfferedAndOnlyTheConfirmedOneGoes) {
    const std::string first = record_line("Smith A", "03/14", "BIRTHDAY");
    const std::string other = record_line("Jones", "05/05", "WEDDING");
    const std::string second = record_line("Smiley B", "06/01", "PARTY");
    const std::string short_name = record_line("Sm", "07/07", "NONE");
    const std::string third = record_line("Smitty C", "08/08", "NONE");
    write_occasions(first + other + second + short_name + third);
    start();
    open_delete_dialogue();
    session().send("Smith\r");  // only "Smi" counts

    // Each offer on row 17 with its labels in print zones, the question on 18.
    ASSERT_TRUE(wait_for_offer("NAME:Smith A  DATE:03/14    OCCASION:BIRTHDAY"));
    // Keys that are no answer do nothing: the 'n' after them answers this offer.
    session().send("x\r");
    session().press(Key::F1);
    session().send("qn");
    ASSERT_TRUE(wait_for_offer("NAME:Smiley B DATE:06/01    OCCASION:PARTY"));
    session().send("y");
    ASSERT_TRUE(wait_for_offer("NAME:Smitty C DATE:08/08    OCCASION:NONE"));
    const std::size_t mark = session().output().size();
    session().send("N");

    ASSERT_TRUE(wait_for_row_with(menu_text, 30s));
    EXPECT_TRUE(title_shown_since(mark));
    EXPECT_EQ(occasions(), first + other + short_name + third);
    EXPECT_FALSE(exists(temporary_file));
}

// Nothing matches: the file is written anew with the same bytes, even from
// an empty file, and a temporary file left from before is gone afterwards.
class DeletingNothing : public Deleting, public ::testing::WithParamInterface<std::string> {};

TEST_P(DeletingNothing, TheFileIsRewrittenWithTheSameBytesAndTheStartScreenFollows) {
    const std::string file = GetParam();
    write_occasions(file);
    write_file(temporary_file, record_line("LEFT OVER", "01/01", "NONE"));
    const unsigned long inode = inode_of(occasion_file);
    start();
    open_delete_dialogue();
    const std::size_t mark = session().output().size();
    session().send("Zed\r");

    ASSERT_TRUE(wait_for_row_with(menu_text, 30s));
    EXPECT_TRUE(title_shown_since(mark));
    EXPECT_EQ(occasions(), file);
    EXPECT_NE(inode_of(occasion_file), inode);
    EXPECT_FALSE(exists(temporary_file));
}

INSTANTIATE_TEST_SUITE_P(Files, DeletingNothing,
                         ::testing::Values(record_line("Smith A", "03/14", "BIRTHDAY") +
                                               record_line("Jones", "05/05", "WEDDING"),
                                           std::string()),
                         [](const auto& test_case) {
                             return std::string(test_case.param.empty() ? "EmptyFile"
                                                                        : "TwoRecords");
                         });

}  // namespace
}  // namespace tamborix::app_test
