// The real program in the terminal emulators people use, each on a private
// X display, checked from screenshots as a person would look at them: the
// start screen's text where it belongs and in its colours, today's record
// blinking while the others stay steady, and after the end a terminal that
// runs the next command below the kept screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/terminal_harness.h"
#include "real_terminals/child_process.h"
#include "real_terminals/display_tools.h"
#include "real_terminals/private_display.h"
#include "real_terminals/screen_image.h"
#include "support/occasion_lines.h"
#include "support/program_texts.h"

namespace tamborix::real_terminals {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Emulator {
    const char* name;  // names the test and its pictures
    const char* package;
    const char* window_class;
    // The emulator's command line up to the command it runs: 80x25 cells,
    // DejaVu Sans Mono, white on black where that is not the default.
    std::vector<std::string> command;
    // The terminal blinks text that has the blink attribute; others draw it
    // steady (urxvt on a grey background) or like any other text.
    bool draws_blink_attribute;
};

void PrintTo(const Emulator& emulator, std::ostream* out) {
    *out << emulator.name;
}

// A way a person ends the program at the main menu, as typed.
struct Ending {
    const char* name;
    const char* keys;  // in xdotool's names
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

const std::vector<Ending> endings = {
    {"Escape", "Escape"},
    {"BreakKey", "ctrl+backslash"},
};

const std::vector<Emulator> emulators = {
    {"xterm",
     "xterm",
     "xterm",
     {"xterm", "-geometry", "80x25", "-fa", "DejaVu Sans Mono", "-fs", "11", "-bg", "black", "-fg",
      "white", "-e"},
     true},
    {"alacritty",
     "alacritty",
     "Alacritty",
     {"alacritty", "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-o",
      "font.normal.family=DejaVu Sans Mono", "-o", "font.size=11", "-e"},
     false},
    {"kitty",
     "kitty",
     "kitty",
     {"kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o",
      "initial_window_height=25c", "-o", "remember_window_size=no", "-o",
      "font_family=DejaVu Sans Mono", "-o", "font_size=11"},
     false},
    {"urxvt",
     "rxvt-unicode",
     "URxvt",
     {"urxvt", "+sb", "-geometry", "80x25", "-fn", "xft:DejaVu Sans Mono:size=11", "-bg", "black",
      "-fg", "white", "-e"},
     false},
    {"st",
     "stterm",
     "st-256color",
     {"st", "-g", "80x25", "-f", "DejaVu Sans Mono:size=11", "-e"},
     true},
};

// The occasion file and the day the program runs on: ANN SMITH's birthday
// is today, two more occasions fall in this month, one in another.
const std::string run_date = "2026-12-22 12:00:00";
const std::string occasions =
    test_support::record_line("ANN SMITH", "12/22", "BIRTHDAY") +
    test_support::record_line("PETER MILLER", "12/03", "WEDDING ANNIVERSARY") +
    test_support::record_line("JOHN DOE", "05/22", "BIRTHDAY") +
    test_support::record_line("LUCY GRAY", "12/28", "BIRTHDAY");

// The start screen as a person reads it off the window; '?' marks the
// count-up's number, which moves.
const std::array<std::u32string, 25> start_screen = {
    U"SPECIAL DATE ANNOUNCEMENT ON FOLLOWING PERSON(S):",
    U"╔═════════════════════════════════════════════════════════════════════════════╗",
    U"║      NAME                    DATE                          OCCASION         ║",
    U"╚═════════════════════════════════════════════════════════════════════════════╝",
    U"",
    U"   ANN SMITH───────────────────12/22─────────────────────────BIRTHDAY",
    U"   PETER MILLER────────────────12/03─────────────────────────WEDDING ANNIVERSARY",
    U"   LUCY GRAY───────────────────12/28─────────────────────────BIRTHDAY",
    U"                         ***END OF DATA***",
    U"",
    U"ESCape to DOS        (S)earch another month       (U)pdate names/occasions",
    U"",
    U"",
    U"                   COUNT-UP TO 200 IN PROGRESS---->    ?????",
};
constexpr int todays_row = 6;
constexpr int closing_row = 9;
constexpr int menu_row = 11;
constexpr int count_up_row = 14;
constexpr int count_up_first_column = 20;
constexpr int count_up_last_column = 51;
constexpr int count_first_column = 56;

// Rows and columns from 1.
const std::u32string& start_row(int row) {
    return start_screen[static_cast<std::size_t>(row - 1)];
}

char32_t expected_cell(int row, int column) {
    const std::u32string& text = start_row(row);
    const auto index = static_cast<std::size_t>(column - 1);
    return index < text.size() ? text[index] : U' ';
}

bool blinks(int row) {
    return row == todays_row || row == closing_row;
}

// Typed at the shell after the program has ended, and what it prints.
const std::string typed_command = "touch typed-after-the-end; echo AFTER-THE-END";
const std::string command_output = "AFTER-THE-END";

// Pixels that differ between two shots inside the row's cells, leaving out
// the count-up's number while it moves. A cell's outermost pixels are left
// out too: where a glyph's edge reaches into the next cell, a terminal that
// redraws a neighbour blends it anew.
int changed_pixels(const Image& first, const Image& second, const CellGrid& grid, int row,
                   bool count_moves = true) {
    int count = 0;
    for (int column = 1; column <= grid.columns(); ++column) {
        if (count_moves && row == count_up_row && column >= count_first_column) continue;
        count += differing_pixels(first, second, grid.cell(row, column));
    }
    return count;
}

class RealTerminal : public ::testing::TestWithParam<std::tuple<Emulator, Ending>> {
  protected:
    const Emulator& emulator() const { return std::get<0>(GetParam()); }
    const Ending& ending() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        const Emulator& emulator = this->emulator();
        if (const auto missing = DisplayTools::missing_tool()) GTEST_SKIP() << *missing;
        if (!installed(emulator.command.front())) {
            GTEST_SKIP() << emulator.name << " is not installed (Debian package "
                         << emulator.package << ")";
        }
        m_display = std::make_unique<PrivateDisplay>(m_directory.file("xvfb.log"));
        if (!m_display->started()) GTEST_SKIP() << "no X display server: " << m_display->why();
        m_tools = std::make_unique<DisplayTools>(m_display->name());

        std::filesystem::create_directories(m_directory.file("home/.config"));
        std::filesystem::create_directories(m_directory.file("run"));
        ::chmod(m_directory.file("run").c_str(), 0700);
        test_support::write_file(m_directory.file(test_support::occasion_file), occasions);

        std::vector<std::string> command = emulator.command;
        for (const std::string& argument :
             {std::string(TAMBORIX_IN_TERMINAL), m_directory.path(), std::string(TAMBORIX_PROGRAM),
              run_date, std::string(TAMBORIX_FAKETIME_LIBRARY)}) {
            command.push_back(argument);
        }
        const std::string home = m_directory.file("home");
        m_terminal = std::make_unique<ChildProcess>(
            command,
            EnvironmentChanges{{"DISPLAY", m_display->name()},
                               {"HOME", home},
                               {"XDG_CONFIG_HOME", home + "/.config"},
                               {"XDG_CACHE_HOME", home + "/.cache"},
                               {"XDG_RUNTIME_DIR", m_directory.file("run")},
                               {"LC_ALL", "C.UTF-8"},
                               // OpenGL drawn by the processor: there is no graphics card.
                               {"LIBGL_ALWAYS_SOFTWARE", "1"}},
            m_directory.file("terminal.log"));

        const auto deadline = Clock::now() + 30s;
        while (!m_window && Clock::now() < deadline) {
            if (!m_terminal->running()) {
                GTEST_SKIP() << emulator.name << " cannot run here: it ended with status "
                             << *m_terminal->status() << " before it showed a window:\n"
                             << e2e::read_file(m_directory.file("terminal.log"));
            }
            m_window = m_tools->window_of_class(emulator.window_class);
            if (!m_window) std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(m_window) << emulator.name << " showed no window within 30 s:\n"
                              << e2e::read_file(m_directory.file("terminal.log"));
    }

    void TearDown() override {
        // The terminal first: closing it hangs up the shell and the program.
        m_terminal.reset();
        m_display.reset();
    }

    // Shots of the window until one satisfies the predicate, for at most the
    // timeout. When none does, the last one is kept and the failure says
    // what was waited for.
    std::optional<Image> shot_when(const std::function<bool(const Image&)>& predicate,
                                   std::chrono::milliseconds timeout, const std::string& what) {
        std::optional<Image> last;
        const auto deadline = Clock::now() + timeout;
        do {
            if (auto image = m_tools->shot(*m_window)) {
                if (predicate(*image)) return image;
                last = std::move(image);
            }
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < deadline);
        ADD_FAILURE() << "waited " << timeout.count() << " ms for " << what
                      << "; last screenshot: " << keep(last, "waited-for");
        return std::nullopt;
    }

    // Keeps a shot for a person to look at after a failure.
    std::string keep(const std::optional<Image>& image, const std::string& what) const {
        if (!image) return "none could be taken";
        const std::filesystem::path directory = TAMBORIX_FAILED_SHOTS;
        std::filesystem::create_directories(directory);
        const std::string path =
            (directory / (std::string(emulator().name) + "-" + ending().name + "-" + what + ".png"))
                .string();
        return DisplayTools::save_png(*image, path) ? path : "could not be saved";
    }

    bool file_exists(const std::string& name) const {
        return std::filesystem::exists(m_directory.file(name));
    }

    bool wait_for_file(const std::string& name, std::chrono::milliseconds timeout) const {
        const auto deadline = Clock::now() + timeout;
        while (!file_exists(name)) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // The cell against the screen's background; in a blinking row against
    // its own, since a terminal may draw its blink attribute as a background.
    CellLook look(const Image& image, int row, int column) const {
        return look_at(image, m_grid->cell(row, column),
                       blinks(row) ? std::nullopt : std::optional<Rgb>(m_background));
    }

    // The row's cells hold ink where the text has a glyph and none where it
    // has a blank: the columns that do not, or empty.
    std::string ink_mismatches(const Image& image, int row, const std::u32string& text) const {
        std::ostringstream found;
        for (int column = 1; column <= m_grid->columns(); ++column) {
            const auto index = static_cast<std::size_t>(column - 1);
            const bool glyph = index < text.size() && text[index] != U' ';
            const bool ink = look(image, row, column).ink_pixels > 0;
            if (glyph != ink) found << " " << column << (glyph ? " (no ink)" : " (ink)");
        }
        return found.str();
    }

    // No cell of the row shows ink.
    bool invisible(const Image& image, int row) const {
        for (int column = 1; column <= m_grid->columns(); ++column) {
            if (look(image, row, column).ink_pixels > 0) return false;
        }
        return true;
    }

    // Shots 0.2 s apart.
    std::vector<Image> shots_apart(std::size_t count) const {
        std::vector<Image> shots;
        auto next = Clock::now();
        while (shots.size() < count) {
            std::this_thread::sleep_until(next);
            next += 200ms;
            if (auto image = m_tools->shot(*m_window)) shots.push_back(std::move(*image));
        }
        return shots;
    }

    // In how many of the shots the row is shown whole, and in how many invisible.
    std::pair<int, int> shown_and_hidden(const std::vector<Image>& shots, int row) const {
        int shown = 0;
        int hidden = 0;
        for (const Image& shot : shots) {
            if (ink_mismatches(shot, row, start_row(row)).empty()) ++shown;
            if (invisible(shot, row)) ++hidden;
        }
        return {shown, hidden};
    }

    static std::u32string ascii(const std::string& text) { return {text.begin(), text.end()}; }

    e2e::TemporaryDirectory m_directory;
    std::unique_ptr<PrivateDisplay> m_display;
    std::unique_ptr<DisplayTools> m_tools;
    std::unique_ptr<ChildProcess> m_terminal;
    std::optional<std::string> m_window;
    std::optional<CellGrid> m_grid;
    Rgb m_background;  // of the program's screen
};

TEST_P(RealTerminal, StartScreenInPlaceTodaysRowBlinksShellRunsBelowAfterTheEnd) {
    const Emulator& emulator = this->emulator();

    // The grid of 80x25 cells, measured from the lit corner cells.
    const auto calibration = shot_when(
        [&](const Image& image) {
            m_grid = CellGrid::from_corner_marks(image, 25, 80);
            return m_grid.has_value();
        },
        30s, "the top left and bottom right cells lit, nothing else");
    ASSERT_TRUE(calibration);
    ASSERT_TRUE(wait_for_file("size", 10s)) << "the terminal's size was never written";
    ASSERT_EQ(e2e::read_file(m_directory.file("size")), "25 80\n");
    std::ofstream(m_directory.file("go")).close();

    // The tunes for today's record play before the menu shows.
    const auto menu = shot_when(
        [&](const Image& image) {
            m_background = most_common_colour(image, m_grid->screen());
            return file_exists("status") ||
                   ink_mismatches(image, menu_row, start_row(menu_row)).empty();
        },
        60s, "the main menu on row 11");
    ASSERT_TRUE(menu);
    ASSERT_FALSE(file_exists("status"))
        << "the program ended with status " << e2e::read_file(m_directory.file("status"))
        << " before its main menu showed: " << keep(menu, "early-end");

    // Shots 0.2 s apart while the count-up runs.
    const std::vector<Image> shots = shots_apart(12);
    const Image& first = shots.front();
    if (const char* pictures = std::getenv("TAMBORIX_PICTURES")) {
        // A shot with today's row shown, for the documentation.
        const auto shown = std::find_if(shots.begin(), shots.end(), [&](const Image& shot) {
            return ink_mismatches(shot, todays_row, start_row(todays_row)).empty();
        });
        DisplayTools::save_png(shown != shots.end() ? *shown : first,
                               std::string(pictures) + "/start-screen-" + emulator.name + ".png");
    }

    {
        SCOPED_TRACE("the start screen's text where it belongs, in its colours");
        for (int row = 1; row <= 25; ++row) {
            std::ostringstream wrong;
            for (int column = 1; column <= 80; ++column) {
                const char32_t wanted = expected_cell(row, column);
                if (wanted == U'?') continue;
                // The cell as it looked with the most ink in any shot:
                // blinking cells have theirs in some.
                CellLook most = look(first, row, column);
                for (const Image& shot : shots) {
                    const CellLook other = look(shot, row, column);
                    if (other.ink_pixels > most.ink_pixels) most = other;
                }
                if ((wanted != U' ') != (most.ink_pixels > 0)) {
                    wrong << " " << column << (most.ink_pixels > 0 ? " (ink)" : " (no ink)");
                } else if (wanted == U' ' && !blinks(row) &&
                           !(most_common_colour(first, m_grid->cell(row, column)) ==
                             m_background)) {
                    wrong << " " << column << " (background)";
                } else if (most.ink_pixels > 0) {
                    const bool red = row == count_up_row && column >= count_up_first_column &&
                                     column <= count_up_last_column;
                    const InkColour colour = colour_name(most.strongest_ink, most.background);
                    if (colour != (red ? InkColour::red : InkColour::white)) {
                        wrong << " " << column << " (" << to_string(colour) << ")";
                    }
                }
            }
            EXPECT_EQ(wrong.str(), "")
                << "row " << row
                << ", columns that look wrong; shot: " << keep(first, "start-screen");
        }
    }

    {
        SCOPED_TRACE("blinking rows change, the others stay steady");
        for (int row = 1; row <= 25; ++row) {
            if (blinks(row)) continue;
            for (std::size_t k = 1; k < shots.size(); ++k) {
                ASSERT_EQ(changed_pixels(first, shots[k], *m_grid, row), 0)
                    << "row " << row << " changed between shot 1 and shot " << k + 1 << ": "
                    << keep(first, "steady-first") << " " << keep(shots[k], "steady-changed");
            }
        }
        // Today's row and the closing line blink on every terminal: the
        // program blinks them itself.
        for (const int row : {todays_row, closing_row}) {
            const auto [shown, hidden] = shown_and_hidden(shots, row);
            EXPECT_TRUE(shown > 0 && hidden > 0)
                << "row " << row << " shown whole in " << shown << " and invisible in " << hidden
                << " of " << shots.size()
                << " shots 0.2 s apart: " << keep(shots.front(), "blink-first") << " "
                << keep(shots.back(), "blink-last");
        }
    }

    // The program ends with status 0; the screen stays as it was.
    ASSERT_TRUE(m_tools->press(*m_window, ending().keys));
    ASSERT_TRUE(wait_for_file("status", 20s))
        << "the program did not end within 20 s of " << ending().name << ": "
        << keep(m_tools->shot(*m_window), "no-end");
    EXPECT_EQ(e2e::read_file(m_directory.file("status")), "0\n");
    const auto kept = m_tools->shot(*m_window);
    ASSERT_TRUE(kept);
    for (int row = 1; row <= count_up_row; ++row) {
        if (blinks(row)) continue;
        EXPECT_EQ(changed_pixels(first, *kept, *m_grid, row), 0)
            << "row " << row << " changed at the end: " << keep(kept, "kept");
    }
    {
        SCOPED_TRACE("the kept screen holds the blinking text shown, with the blink attribute");
        const std::vector<Image> ended = shots_apart(8);
        for (const int row : {todays_row, closing_row}) {
            const auto [shown, hidden] = shown_and_hidden(ended, row);
            if (emulator.draws_blink_attribute) {
                EXPECT_TRUE(shown > 0 && hidden > 0)
                    << "row " << row << " shown whole in " << shown << " and invisible in "
                    << hidden << " of " << ended.size()
                    << " shots after the end: " << keep(ended.front(), "ended-first") << " "
                    << keep(ended.back(), "ended-last");
            } else {
                EXPECT_EQ(shown, static_cast<int>(ended.size()))
                    << "row " << row << " after the end: " << keep(ended.front(), "ended-first");
            }
        }
    }

    // A command typed next runs, and it and its output show below the kept
    // screen, not on it.
    ASSERT_TRUE(m_tools->type(*m_window, typed_command));
    ASSERT_TRUE(m_tools->press(*m_window, "Return"));
    EXPECT_TRUE(wait_for_file("typed-after-the-end", 10s))
        << "the command typed after the end did not run: "
        << keep(m_tools->shot(*m_window), "no-command");
    const auto after = shot_when(
        [&](const Image& image) {
            return ink_mismatches(image, count_up_row + 2, ascii(command_output)).empty();
        },
        10s, "the command's output on row 16");
    ASSERT_TRUE(after);
    EXPECT_EQ(ink_mismatches(*after, count_up_row + 1, ascii("$ " + typed_command)), "")
        << "the prompt and the command on row 15: " << keep(after, "after-the-end");
    for (int row = 1; row <= count_up_row; ++row) {
        if (blinks(row)) continue;
        EXPECT_EQ(changed_pixels(*kept, *after, *m_grid, row, false), 0)
            << "row " << row << " of the kept screen changed: " << keep(after, "after-the-end");
    }
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealTerminal,
                         ::testing::Combine(::testing::ValuesIn(emulators),
                                            ::testing::ValuesIn(endings)),
                         [](const auto& test_case) {
                             return std::string(std::get<0>(test_case.param).name) + "_" +
                                    std::get<1>(test_case.param).name;
                         });

}  // namespace
}  // namespace tamborix::real_terminals
