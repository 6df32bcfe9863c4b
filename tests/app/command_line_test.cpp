// The program's arguments: answered on standard output without touching the
// terminal, or refused with a one-line usage error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Standard input is not a terminal here: an answer that needed one would fail.
Outcome run_program(const std::string& arguments) {
    const std::string command =
        std::string("'") + TAMBORIX_PROGRAM + "' " + arguments + " </dev/null 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 256> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

TEST(CommandLine, HelpAndVersionAnswerWithoutATerminal) {
    const Outcome help = run_program("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: tamborix"), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find('\x1b'), std::string::npos);

    const Outcome version = run_program("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("tamborix ", 0), 0u) << version.output;
}

TEST(CommandLine, AnyOtherArgumentIsAUsageErrorWithStatus2) {
    for (const char* arguments : {"-x", "TAMBORIX", "--help --version"}) {
        const Outcome outcome = run_program(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_NE(outcome.output.find("usage"), std::string::npos) << arguments;
        EXPECT_EQ(outcome.output.find('\n'), outcome.output.size() - 1) << "one line";
    }
}

TEST(CommandLine, WithoutATerminalItSaysSoAndFails) {
    const Outcome outcome = run_program("");
    EXPECT_NE(outcome.status, 0);
    EXPECT_FALSE(outcome.output.empty());
    EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos) << "nothing drawn";
}

}  // namespace
