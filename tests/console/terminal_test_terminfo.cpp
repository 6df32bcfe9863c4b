// Reading terminal descriptions: the strings the renderer uses, padding
// removed, descriptions refused that lack what the program needs, and the
// key strings with their codes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/terminfo.h"
#include "e2e/terminal_harness.h"

namespace tamborix {
namespace {

// Compares the capabilities and key strings read from terminal descriptions with literal bytes.
// Well-known terminal types come from the installed descriptions; padding and a missing clear are
// tried with small descriptions that OwnDescriptions compiles and makes findable through TERMINFO.
// Such an object must stay alive until the last read that needs it. The tests change TERMINFO and
// TERM for the whole process, so they count on running one after another.
std::optional<std::uint8_t> code_for(const KeySequenceTable& keys, const std::string& bytes) {
    const auto found =
        std::find_if(keys.begin(), keys.end(), [&](const auto& key) { return key.first == bytes; });
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

TEST(Terminfo, ReadsTheStringsOfTheDescription) {
    const auto xterm = read_terminfo("xterm-256color");
    // Rows and columns are passed counting from 0 and sent counting from 1, so (24, 79) becomes
    // 25;80; the scrolling region's rows 0 to 23 likewise become 1;24.
    EXPECT_EQ(xterm.cursor_address(24, 79), "\x1b[25;80H");
    EXPECT_EQ(xterm.scroll_region(0, 23), "\x1b[1;24r");
    EXPECT_EQ(xterm.foreground(1), "\x1b[31m");
    // Colours from 8 up use the bright range: 90 + (12 - 8) = 94.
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

// Descriptions compiled for the test into a terminfo directory of its own,
// found through TERMINFO while the object lives.
class OwnDescriptions {
  public:
    explicit OwnDescriptions(const std::string& source) {
        const std::string file = m_directory.file("source");
        std::FILE* out = std::fopen(file.c_str(), "w");
        std::fputs(source.c_str(), out);
        std::fclose(out);
        const std::string command =
            "tic -o '" + m_directory.path() + "' '" + file + "' 2>/dev/null";
        // The source file is closed by now, so tic reads it whole. A failure, such as tic not
        // being installed, is only recorded; the tests assert compiled() before they read.
        m_compiled = std::system(command.c_str()) == 0;
        ::setenv("TERMINFO", m_directory.path().c_str(), 1);
    }
    ~OwnDescriptions() { ::unsetenv("TERMINFO"); }
    bool compiled() const { return m_compiled; }

  private:
    e2e::TemporaryDirectory m_directory;
    bool m_compiled = false;
};

TEST(Terminfo, PaddingIsRemovedAndMissingOptionalStringsStayEmpty) {
    // The delays come as plain numbers and once with the * and / flags, and each must vanish
    // whole. The tabs mark continuation lines, and %i is what turns row 0, column 0 into 1;1
    // below.
    OwnDescriptions own(
        "tamborix-padded|padding everywhere,\n"
        "\tcolors#8, cup=\\E[%i%p1%d;%p2%dH$<5>, clear=\\E[H\\E[J$<50>,\n"
        "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E[m$<2*/>, el=\\E[K$<3>,\n");
    ASSERT_TRUE(own.compiled()) << "tic";
    const auto padded = read_terminfo("tamborix-padded");
    EXPECT_EQ(padded.cursor_address(0, 0), "\x1b[1;1H");
    EXPECT_EQ(padded.clear, "\x1b[H\x1b[J");
    EXPECT_EQ(padded.reset_attributes, "\x1b[m");
    EXPECT_EQ(padded.clear_to_end_of_line, "\x1b[K");
    // Nothing guessed for what the description does not have.
    EXPECT_FALSE(padded.scroll_region);
    // A missing plain string reads as empty, while a missing string with parameters, like the
    // scrolling region, tests as false.
    EXPECT_EQ(padded.bold, "");
    EXPECT_EQ(padded.blink, "");
    EXPECT_EQ(padded.carriage_return, "");
    EXPECT_EQ(padded.scroll_forward, "");
    EXPECT_EQ(padded.hide_cursor, "");
}

TEST(Terminfo, DescriptionsLackingWhatIsNeededAreRefused) {
    struct Case {
        const char* terminal;
        const char* named;  // what the refusal names
    };
    const Case cases[] = {
        {"dumb", "cup, clear, setaf, setab, sgr0"},
        {"vt100", "setaf, setab"},
        {"tamborix-no-clear", "clear"},
    };
    // The installed dumb and vt100 must still be found while TERMINFO points to this directory, so
    // it has to add to them, not replace them.
    OwnDescriptions own(
        "tamborix-no-clear|no clearing,\n"
        "\tcup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E[m,\n");
    ASSERT_TRUE(own.compiled()) << "tic";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        try {
            read_terminfo(c.terminal);
            ADD_FAILURE() << "accepted";
        } catch (const ConsoleUnavailable& e) {
            // The whole message is compared, so the order of the missing names counts as well as
            // the wording.
            EXPECT_EQ(std::string(e.what()),
                      std::string("the terminal type '") + c.terminal +
                          "' lacks capabilities the program needs: " + c.named);
        }
    }
}

TEST(Terminfo, KeyStringsCarryTheirExtendedCodes) {
    struct Case {
        const char* terminal;
        std::string bytes;
        std::uint8_t code;
    };
    // One code can stand behind different bytes: 72 is "\x1bOA" on xterm-256color, the form sent
    // in the mode its keypad_on string sets, but "\x1b[A" on linux.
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
        // Drops the leading escape byte to keep the trace printable.
        SCOPED_TRACE(std::string(c.terminal) + " " + c.bytes.substr(1));
        EXPECT_EQ(code_for(read_terminal_description(c.terminal).keys, c.bytes), c.code);
    }
}

TEST(Terminfo, NoDescriptionMeansNoConsole) {
    EXPECT_THROW(read_terminfo("no-such-terminal-type"), ConsoleUnavailable);
    const char* saved = getenv("TERM");
    // Copied before the environment changes, since the pointer from getenv may not survive that;
    // the optional keeps an unset TERM apart from an empty one.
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
