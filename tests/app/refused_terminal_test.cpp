// A terminal that cannot do what the program needs is refused at the start:
// one line on standard error, status 1, not a byte drawn.
#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

using RefusedTerminal = AppTest;

TEST_F(RefusedTerminal, DumbTerminalGetsOneLineAndNoEscapeByte) {
    write_occasions(record_line("ANN", "01/01", "BIRTHDAY"));
    const std::string errors = m_directory.file("errors");
    m_session = std::make_unique<TerminalSession>(
        e2e::LaunchOptions(
            {"/bin/sh", "-c", "\"$0\" 2>\"$1\"; echo \"STATUS $?\"", TAMBORIX_PROGRAM, errors})
            .with_terminal("dumb")
            .in_directory(m_directory.path()));
    EXPECT_EQ(session().wait_for_exit(), 0);
    EXPECT_EQ(session().output().find('\x1b'), std::string::npos);
    EXPECT_EQ(row(1), padded("STATUS 1"));
    EXPECT_EQ(e2e::read_file(errors),
              "tamborix: the terminal type 'dumb' lacks capabilities the program needs: cup, "
              "clear, setaf, setab, sgr0\n");
}

// The terminal type comes from the environment: shown in the line as stored
// bytes are, ESC and BEL as their code page 437 characters.
TEST_F(RefusedTerminal, AnUnknownTypeIsNamedWithoutItsControlBytes) {
    const std::string errors = m_directory.file("errors");
    m_session = std::make_unique<TerminalSession>(
        e2e::LaunchOptions(
            {"/bin/sh", "-c", "\"$0\" 2>\"$1\"; echo \"STATUS $?\"", TAMBORIX_PROGRAM, errors})
            .with_terminal("no\x1b]0;T\x07")
            .with_environment("LC_ALL", "C.UTF-8")
            .in_directory(m_directory.path()));
    EXPECT_EQ(session().wait_for_exit(), 0);
    EXPECT_EQ(row(1), padded("STATUS 1"));
    EXPECT_EQ(e2e::read_file(errors),
              "tamborix: the terminal type 'no\u2190]0;T\u2022' has no terminfo description\n");
}

}  // namespace
}  // namespace tamborix::app_test
