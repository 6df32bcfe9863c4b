// Reading terminal descriptions: the strings the renderer uses, the gaps
// filled with ECMA-48, padding removed, and the key strings with their codes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/terminfo.h"

namespace tamborix {
namespace {

std::optional<std::uint8_t> code_for(const TerminalCapabilities& caps, const std::string& bytes) {
    const auto found = std::find_if(caps.keys.begin(), caps.keys.end(),
                                    [&](const auto& key) { return key.first == bytes; });
    if (found == caps.keys.end()) return std::nullopt;
    return found->second;
}

TEST(Terminfo, ReadsTheStringsOfTheDescription) {
    const auto xterm = read_terminfo("xterm-256color");
    EXPECT_EQ(xterm.cursor_address(24, 79), "\x1b[25;80H");
    EXPECT_EQ(xterm.scroll_region(0, 23), "\x1b[1;24r");
    EXPECT_EQ(xterm.foreground(1), "\x1b[31m");
    EXPECT_EQ(xterm.foreground(12), "\x1b[94m");
    EXPECT_EQ(xterm.background(4), "\x1b[44m");
    EXPECT_EQ(xterm.reset_attributes, "\x1b(B\x1b[m");
    EXPECT_EQ(xterm.show_cursor, "\x1b[?12l\x1b[?25h");
    EXPECT_EQ(xterm.keypad_on, "\x1b[?1h\x1b=");
    EXPECT_EQ(xterm.colours, 256);
    EXPECT_TRUE(xterm.background_erase);

    const auto tmux = read_terminfo("tmux-256color");
    EXPECT_FALSE(tmux.background_erase);

    const auto linux_console = read_terminfo("linux");
    EXPECT_EQ(linux_console.colours, 8);
    EXPECT_EQ(linux_console.keypad_on, "");
    EXPECT_EQ(linux_console.keypad_off, "");
    EXPECT_EQ(linux_console.reset_attributes, "\x1b[m\x0f");
    EXPECT_FALSE(linux_console.scroll_forward_by);
}

TEST(Terminfo, PaddingIsRemovedAndGapsAreFilled) {
    const auto vt100 = read_terminfo("vt100");
    EXPECT_EQ(vt100.cursor_address(0, 0), "\x1b[1;1H");
    EXPECT_EQ(vt100.bold, "\x1b[1m");
    EXPECT_EQ(vt100.clear, "\x1b[H\x1b[J");
    EXPECT_EQ(vt100.clear_to_end_of_line, "\x1b[K");
    // No colours in the description: the ECMA-48 forms.
    EXPECT_EQ(vt100.foreground(2), "\x1b[32m");
    EXPECT_EQ(vt100.background(7), "\x1b[47m");
}

TEST(Terminfo, KeyStringsCarryTheirExtendedCodes) {
    struct Case {
        const char* terminal;
        std::string bytes;
        std::uint8_t code;
    };
    const Case cases[] = {
        {"xterm-256color", "\x1bOP", 59},  {"xterm-256color", "\x1b[21~", 68},
        {"xterm-256color", "\x1bOA", 72},  {"xterm-256color", "\x1bOB", 80},
        {"xterm-256color", "\x1bOD", 75},  {"xterm-256color", "\x1bOC", 77},
        {"xterm-256color", "\x1bOH", 71},  {"xterm-256color", "\x1bOF", 79},
        {"xterm-256color", "\x1b[5~", 73}, {"xterm-256color", "\x1b[6~", 81},
        {"xterm-256color", "\x1b[2~", 82}, {"xterm-256color", "\x1b[3~", 83},
        {"linux", "\x1b[[A", 59},          {"linux", "\x1b[[E", 63},
        {"linux", "\x1b[A", 72},           {"tmux-256color", "\x1b[1~", 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + c.bytes.substr(1));
        EXPECT_EQ(code_for(read_terminfo(c.terminal), c.bytes), c.code);
    }
}

TEST(Terminfo, NoDescriptionMeansNoConsole) {
    EXPECT_THROW(read_terminfo("no-such-terminal-type"), ConsoleUnavailable);
    const char* saved = getenv("TERM");
    const std::optional<std::string> term =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    unsetenv("TERM");
    EXPECT_THROW(read_terminfo(), ConsoleUnavailable);
    setenv("TERM", "linux", 1);
    EXPECT_EQ(read_terminfo().colours, 8);
    if (term) {
        setenv("TERM", term->c_str(), 1);
    } else {
        unsetenv("TERM");
    }
}

}  // namespace
}  // namespace tamborix
