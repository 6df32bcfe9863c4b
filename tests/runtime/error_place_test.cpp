// Where a run-time error was raised: the number on the screen keeps its form,
// and the place (file without its directory, and line) tells apart the
// places whose numbers agree.
#include <gtest/gtest.h>

#include <string>

#include "runtime/run_time_error.h"

namespace tamborix {
namespace {

// Places in files of chosen names, at chosen lines (defined at the end of
// this file, since they rename it). program.cpp and occasion_day.cpp share
// a name hash.
RunTimeError raised_in_program(int number);
RunTimeError raised_in_occasion_day(int number);
RunTimeError raised_with_detail_in_file_table(int number, std::string detail);

TEST(ErrorPlace, TheNumberOnTheScreenIsTheNamesHashThenTheLineThenTheColumn) {
    // FNV-1a of the name, modulo 200, plus 1, worked out on its own.
    struct Case {
        RunTimeError error;
        int name_part;
        int line;
    };
    const Case cases[] = {
        {raised_in_program(5), 5, 310},
        {raised_in_occasion_day(5), 5, 310},
        {raised_with_detail_in_file_table(75, "x"), 172, 4021},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.place());
        EXPECT_EQ(c.error.location() / 10000000, c.name_part);
        EXPECT_EQ(c.error.location() / 100 % 100000, c.line);
        EXPECT_GE(c.error.location() % 100, 1);  // a column of a call
    }
}

TEST(ErrorPlace, TheNoticeNamesTheFileAndLineWhereTheNumbersAgree) {
    const RunTimeError in_program = raised_in_program(5);
    const RunTimeError in_occasion_day = raised_in_occasion_day(5);
    // Same name hash, same line, same column: the same number on the screen.
    EXPECT_EQ(in_program.location(), in_occasion_day.location());
    EXPECT_EQ(error_notice_line(in_program),
              "tamborix: an argument outside its allowed range (error 5 at program.cpp:310)");
    EXPECT_EQ(error_notice_line(in_occasion_day),
              "tamborix: an argument outside its allowed range (error 5 at occasion_day.cpp:310)");
}

TEST(ErrorPlace, TheNoticeKeepsTheDetailAndNamesThePlaceOnlyWhereOneIsKnown) {
    struct Case {
        RunTimeError error;
        std::string place;
        std::string notice;
    };
    const Case cases[] = {
        {raised_with_detail_in_file_table(61, "cannot write to TAMBORIX: No space left on device"),
         "file_table.cpp:4021",
         "tamborix: cannot write to TAMBORIX: No space left on device "
         "(error 61 at file_table.cpp:4021)"},
        {RunTimeError(53, 12), "", "tamborix: file not found (error 53)"},
        {RunTimeError(242, 0), "",
         "tamborix: internal fault: the table of open files is damaged (error 242)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.place(), c.place);
        EXPECT_EQ(error_notice_line(c.error), c.notice);
    }
}

RunTimeError raise_here(int number, std::string detail, std::source_location where) {
    try {
        raise_error(number, std::move(detail), where);
    } catch (const RunTimeError& error) {
        return error;
    }
    ADD_FAILURE() << "raise_error returned";
    return RunTimeError(0, 0);
}

// Each is a call of the same text at the same column.
RunTimeError raised_in_program(int number) {
#line 310 "/checkout/src/app/program.cpp"
    return raise_here(number, {}, std::source_location::current());
}
RunTimeError raised_in_occasion_day(int number) {
#line 310 "/other/checkout/src/app/occasion_day.cpp"
    return raise_here(number, {}, std::source_location::current());
}
RunTimeError raised_with_detail_in_file_table(int number, std::string detail) {
#line 4021 "src/store/file_table.cpp"
    return raise_here(number, std::move(detail), std::source_location::current());
}

}  // namespace
}  // namespace tamborix
