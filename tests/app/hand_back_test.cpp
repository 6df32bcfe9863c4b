// Every end hands the terminal back with the cursor at column 1 below the
// last row the program wrote on: what the shell prints next goes there and
// never over the kept screen.
#include <signal.h>

#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

enum class Way { Escape, BreakKey, Terminated, RunTimeError, CountUpEnd };

struct EndCase {
    const char* label;
    Way way;
    int status;
    int last_row;  // the lowest row the program wrote on
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.label;
}

// The rows a line written from column 1 takes past its first on an 80-column
// terminal: the last line of the output that begins with `start`.
int rows_wrapped_below(const std::string& output, const std::string& start) {
    const auto from = output.rfind(start);
    if (from == std::string::npos) return 0;
    const auto end = output.find_first_of("\r\n", from);
    const auto length = (end == std::string::npos ? output.size() : end) - from;
    return length == 0 ? 0 : static_cast<int>((length - 1) / 80);
}

class HandBack : public AppTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HandBack, ShellGoesOnBelowTheKeptScreen) {
    const EndCase& c = GetParam();
    // A damaged last line: the report on row 7, the line on standard error
    // after the hand-back from row 8 on.
    write_occasions(c.way == Way::RunTimeError ? "\"BOB\",\"05/05\"\r\n" : "");
    // The shell ignores SIGTERM; the program, in its process group, ends.
    m_session = std::make_unique<TerminalSession>(
        e2e::LaunchOptions(
            {"/bin/sh", "-c", "trap '' TERM; \"$0\"; echo \"AFTER $?\"", TAMBORIX_PROGRAM})
            .in_directory(m_directory.path()));
    auto& s = session();
    if (c.way == Way::Escape || c.way == Way::BreakKey || c.way == Way::Terminated) {
        ASSERT_TRUE(wait_for_count(11, 1)) << "waited for the count-up";
    }
    if (c.way == Way::Escape) s.press(Key::Escape);
    if (c.way == Way::BreakKey) s.send("\x1c");
    if (c.way == Way::Terminated) ::kill(-s.pid(), SIGTERM);

    const std::string after = "AFTER " + std::to_string(c.status);
    ASSERT_TRUE(
        s.wait_until([&](const TerminalSession&) { return row_with(after).has_value(); }, 60s))
        << "waited for the shell's line " << after;
    // Ended by the signal itself, the program's end is told by the shell.
    int last_row = c.last_row;
    if (c.way == Way::RunTimeError) last_row += rows_wrapped_below(s.output(), "tamborix: ");
    int below = last_row + 1;
    if (c.way == Way::Terminated) {
        EXPECT_EQ(row(below++), padded("Terminated"));
    }
    EXPECT_EQ(row(below), padded(after)) << "the shell's line below the kept screen";
    EXPECT_NE(row(last_row), blank_row);
    for (int r = below + 1; r <= 25; ++r) EXPECT_EQ(row(r), blank_row) << "row " << r;
    EXPECT_EQ(row(1), listing_heading()[0]);
    if (c.way == Way::RunTimeError) {
        EXPECT_TRUE(shows(7, 1, "Error 62 at pgm-ctr: ")) << row(7);
        EXPECT_TRUE(shows(8, 1, "tamborix: ")) << row(8);
    } else {
        EXPECT_TRUE(shows(11, 20, count_up_text)) << row(11);
    }
}

const EndCase end_cases[] = {
    {"Escape", Way::Escape, 0, 11},
    {"BreakKey", Way::BreakKey, 0, 11},
    {"Terminated", Way::Terminated, 128 + SIGTERM, 11},
    {"RunTimeError", Way::RunTimeError, 1, 8},
    {"CountUpEnd", Way::CountUpEnd, 0, 11},
};

INSTANTIATE_TEST_SUITE_P(Ends, HandBack, ::testing::ValuesIn(end_cases),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace tamborix::app_test
