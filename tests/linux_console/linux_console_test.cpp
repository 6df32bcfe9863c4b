// The real program on the Linux console itself: Debian's kernel boots in a
// virtual machine (QEMU) with a small initial file system made by the test,
// the program runs on tty1 on a chosen date, and the test reads screendumps
// taken through QEMU's monitor and types through it. The cells are read off
// the pixels by their own analysis: a text mode cell is 9 (VGA) or 8 (frame
// buffer) pixels wide and 16 high, its colours are those of the PC palette,
// and a glyph is known by its lit pixels compared with the other cells of
// the same character, and for line drawing by the lines reaching its edges.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_harness.h"
#include "real_terminals/child_process.h"
#include "real_terminals/screen_image.h"
#include "support/occasion_lines.h"

namespace tamborix::linux_console {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using real_terminals::ChildProcess;
using real_terminals::Image;
using real_terminals::Rgb;

// The machine's date and the occasion file: ANN SMITH's birthday is today,
// two more occasions fall in this month, one in another.
const std::string machine_clock = "2026-12-22T10:00:00";
const std::string machine_date = "2026-12-22 10:00";
const std::string occasions =
    test_support::record_line("ANN SMITH", "12/22", "BIRTHDAY") +
    test_support::record_line("PETER MILLER", "12/03", "WEDDING ANNIVERSARY") +
    test_support::record_line("JOHN DOE", "05/22", "BIRTHDAY") +
    test_support::record_line("LUCY GRAY", "12/28", "BIRTHDAY");

// The heading box in the double lines of a UTF-8 locale, or in the single
// lines of the console's line-drawing set where the locale is plain ASCII.
enum class BoxLines { double_lines, single_lines };

// A screen as it should be read off the console: its rows of text ('~'
// marks cells not read, such as the count-up's number, which moves), the
// rows that blink and the row of the count-up.
struct Layout {
    std::vector<std::u32string> rows;
    std::vector<int> blinking;
    int count_up_row = 0;

    // Rows and columns from 1.
    const std::u32string& text_of(int row) const { return rows[static_cast<std::size_t>(row - 1)]; }
    char32_t at(int row, int column) const {
        if (row > static_cast<int>(rows.size())) return U' ';
        const std::u32string& text = text_of(row);
        const auto index = static_cast<std::size_t>(column - 1);
        return index < text.size() ? text[index] : U' ';
    }
    bool blinks(int row) const {
        return std::find(blinking.begin(), blinking.end(), row) != blinking.end();
    }
};

const std::u32string count_up_line =
    U"                   COUNT-UP TO 200 IN PROGRESS---->    ~~~~~";
const std::u32string menu_line =
    U"ESCape to DOS        (S)earch another month       (U)pdate names/occasions";
const std::u32string closing_line = U"                         ***END OF DATA***";
constexpr int count_up_first_column = 20;
constexpr int count_up_last_column = 51;
constexpr int count_first_column = 56;       // " 200 " ends in column 60
constexpr int hundreds_column_in_text = 32;  // the "200" of "COUNT-UP TO 200"

// The heading, the listed rows and the menu below them.
Layout listing(BoxLines lines, const std::vector<std::u32string>& records,
               std::vector<int> blinking_records) {
    const bool twice = lines == BoxLines::double_lines;
    const std::u32string across(77, twice ? U'═' : U'─');
    const std::u32string bar(1, twice ? U'║' : U'│');
    Layout layout;
    layout.rows = {
        U"SPECIAL DATE ANNOUNCEMENT ON FOLLOWING PERSON(S):",
        (twice ? U"╔" : U"┌") + across + (twice ? U"╗" : U"┐"),
        bar + U"      NAME                    DATE                          OCCASION         " +
            bar,
        (twice ? U"╚" : U"└") + across + (twice ? U"╝" : U"┘"),
        U"",
    };
    for (const std::u32string& record : records) layout.rows.push_back(record);
    layout.rows.push_back(closing_line);
    layout.rows.insert(layout.rows.end(), {U"", menu_line, U"", U""});
    layout.rows.push_back(count_up_line);
    layout.count_up_row = static_cast<int>(layout.rows.size());
    layout.blinking = std::move(blinking_records);
    layout.blinking.push_back(6 + static_cast<int>(records.size()));
    return layout;
}

// This month's listing on the start screen, today's row blinking.
Layout start_screen(BoxLines lines) {
    return listing(lines,
                   {U"   ANN SMITH───────────────────12/22─────────────────────────BIRTHDAY",
                    U"   PETER MILLER────────────────12/03─────────────────────────WEDDING "
                    U"ANNIVERSARY",
                    U"   LUCY GRAY───────────────────12/28─────────────────────────BIRTHDAY"},
                   {6});
}

// May's listing after a month search.
Layout may_listing(BoxLines lines) {
    return listing(lines,
                   {U"   JOHN DOE────────────────────05/22─────────────────────────BIRTHDAY"}, {});
}

// Colours of the PC text palette, as QEMU's VGA and the frame buffer show them.
enum class Colour { black, red, light_grey, dark_grey, bright_white, other };

const char* to_string(Colour colour) {
    switch (colour) {
        case Colour::black:
            return "black";
        case Colour::red:
            return "red";
        case Colour::light_grey:
            return "light grey";
        case Colour::dark_grey:
            return "dark grey";
        case Colour::bright_white:
            return "bright white";
        case Colour::other:
            break;
    }
    return "another colour";
}

Colour palette_colour(Rgb pixel) {
    struct Entry {
        Colour colour;
        Rgb rgb;
    };
    // 6-bit DAC values 0, 21, 42, 63 come out as 0, 85, 170, 255, give or
    // take the few steps of the display's own rounding.
    static const std::array<Entry, 5> palette = {{
        {Colour::black, {0, 0, 0}},
        {Colour::red, {170, 0, 0}},
        {Colour::light_grey, {170, 170, 170}},
        {Colour::dark_grey, {85, 85, 85}},
        {Colour::bright_white, {255, 255, 255}},
    }};
    for (const Entry& entry : palette) {
        if (std::abs(pixel.red - entry.rgb.red) <= 8 &&
            std::abs(pixel.green - entry.rgb.green) <= 8 &&
            std::abs(pixel.blue - entry.rgb.blue) <= 8) {
            return entry.colour;
        }
    }
    return Colour::other;
}

// A cell of the console's text grid, read off a screendump.
struct Cell {
    Colour background = Colour::black;
    Colour ink = Colour::black;  // the background when nothing is lit
    std::vector<bool> lit;       // row after row, width x 16
    int width = 0;

    int lit_count() const { return static_cast<int>(std::count(lit.begin(), lit.end(), true)); }
    bool pixel(int x, int y) const { return lit[static_cast<std::size_t>(y * width + x)]; }
    // Separate runs of lit pixels along a column or a row of the cell: how
    // many lines of a line-drawing glyph reach that edge.
    int runs_in_column(int x) const {
        int runs = 0;
        for (int y = 0; y < 16; ++y) runs += pixel(x, y) && (y == 0 || !pixel(x, y - 1));
        return runs;
    }
    int runs_in_row(int y) const {
        int runs = 0;
        for (int x = 0; x < 8; ++x) runs += pixel(x, y) && (x == 0 || !pixel(x - 1, y));
        return runs;
    }
};

struct Screen {
    Image image;
    int cell_width = 9;

    int columns() const { return image.width() / cell_width; }
    int rows() const { return image.height() / 16; }

    Cell cell(int row, int column) const {
        Cell cell;
        cell.width = cell_width;
        const int left = (column - 1) * cell_width;
        const int top = (row - 1) * 16;
        // The background is the colour most of the cell's pixels have.
        std::map<std::tuple<int, int, int>, int> counts;
        for (int y = top; y < top + 16; ++y) {
            for (int x = left; x < left + cell_width; ++x) {
                const Rgb p = image.at(x, y);
                ++counts[{p.red, p.green, p.blue}];
            }
        }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](auto& a, auto& b) { return a.second < b.second; });
        const Rgb background{std::get<0>(most->first), std::get<1>(most->first),
                             std::get<2>(most->first)};
        cell.background = palette_colour(background);
        cell.ink = cell.background;
        for (int y = top; y < top + 16; ++y) {
            for (int x = left; x < left + cell_width; ++x) {
                const Rgb p = image.at(x, y);
                const bool lit = std::abs(p.red - background.red) +
                                     std::abs(p.green - background.green) +
                                     std::abs(p.blue - background.blue) >
                                 60;
                cell.lit.push_back(lit);
                if (lit) cell.ink = palette_colour(p);
            }
        }
        return cell;
    }

    // Pixels that differ from another shot in the row's cells, leaving out
    // the count-up's number.
    int changed_pixels(const Screen& other, int row, const Layout& layout) const {
        int count = 0;
        const int last_x =
            row == layout.count_up_row ? (count_first_column - 1) * cell_width : image.width();
        for (int y = (row - 1) * 16; y < row * 16; ++y) {
            for (int x = 0; x < last_x; ++x) {
                const Rgb a = image.at(x, y);
                const Rgb b = other.image.at(x, y);
                count += a.red != b.red || a.green != b.green || a.blue != b.blue;
            }
        }
        return count;
    }
};

// How many lines of a line-drawing glyph reach its left, right, top and
// bottom edges.
struct EdgeLines {
    int left, right, top, bottom;
    bool operator==(const EdgeLines&) const = default;
};

std::optional<EdgeLines> edge_lines_of(char32_t glyph) {
    static const std::map<char32_t, EdgeLines> lines = {
        {U'═', {2, 2, 0, 0}}, {U'║', {0, 0, 2, 2}}, {U'╔', {0, 2, 0, 2}}, {U'╗', {2, 0, 0, 2}},
        {U'╚', {0, 2, 2, 0}}, {U'╝', {2, 0, 2, 0}}, {U'─', {1, 1, 0, 0}}, {U'│', {0, 0, 1, 1}},
        {U'┌', {0, 1, 0, 1}}, {U'┐', {1, 0, 0, 1}}, {U'└', {0, 1, 1, 0}}, {U'┘', {1, 0, 1, 0}},
    };
    const auto found = lines.find(glyph);
    if (found == lines.end()) return std::nullopt;
    return found->second;
}

EdgeLines edge_lines(const Cell& cell) {
    // The glyph's own last column is the eighth; VGA's ninth repeats it for
    // line drawing only.
    return {cell.runs_in_column(0), cell.runs_in_column(7), cell.runs_in_row(0),
            cell.runs_in_row(15)};
}

std::string describe(const EdgeLines& lines) {
    std::ostringstream out;
    out << "left " << lines.left << ", right " << lines.right << ", top " << lines.top
        << ", bottom " << lines.bottom;
    return out.str();
}

// QEMU's human monitor on a Unix socket: a command, then its prompt again.
class Monitor {
  public:
    explicit Monitor(const std::string& path) {
        const auto deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof(address.sun_path) - 1);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                read_to_prompt()) {
                return;
            }
            ::close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(50ms);
        }
    }
    ~Monitor() {
        if (m_fd != -1) ::close(m_fd);
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    bool connected() const { return m_fd != -1; }

    bool command(const std::string& line) {
        if (m_fd == -1) return false;
        const std::string sent = line + "\n";
        if (::write(m_fd, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) {
            return false;
        }
        return read_to_prompt();
    }

  private:
    bool read_to_prompt() {
        static const std::string prompt = "(qemu) ";
        std::string received;
        const auto deadline = Clock::now() + 20s;
        while (received.size() < prompt.size() ||
               received.compare(received.size() - prompt.size(), prompt.size(), prompt) != 0) {
            pollfd ready{m_fd, POLLIN, 0};
            if (Clock::now() >= deadline || ::poll(&ready, 1, 50) < 0) return false;
            if ((ready.revents & POLLIN) == 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(m_fd, buffer, sizeof(buffer));
            if (count <= 0) return false;
            received.append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    int m_fd = -1;
};

// The newest kernel image of the machine, if one is installed.
std::optional<std::string> kernel_image() {
    std::optional<std::string> newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/boot", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vmlinuz-", 0) == 0 && (!newest || entry.path().string() > *newest)) {
            newest = entry.path().string();
        }
    }
    return newest;
}

// What is typed while the count-up runs, and how the program should end.
struct Keys {
    std::vector<std::string> ignored;  // keys the menu passes over: extended keys, Ctrl+C
    bool month_search;                 // S, 0, 6, Backspace, 5, Enter: May's listing
    std::string ending;                // empty: the count-up reaches 200
};

struct Console {
    const char* name;           // names the test and its picture
    const char* kernel_option;  // picks the console driver and its size
    const char* locale;
    int columns;
    int rows;
    int cell_width;
    BoxLines lines;
    Keys keys;
};

void PrintTo(const Console& console, std::ostream* out) {
    *out << console.name;
}

const std::vector<Console> consoles = {
    // VGA text mode, 80x25 in 720x400 pixels.
    {"vgacon", "nomodeset", "C.UTF-8", 80, 25, 9, BoxLines::double_lines, {{}, false, ""}},
    {"vgacon_ascii",
     "nomodeset",
     "C",
     80,
     25,
     9,
     BoxLines::single_lines,
     {{"f1", "home"}, true, "esc"}},
    // The frame buffer console at 800x600: 100x37 cells of 8x16.
    {"fbcon_100x37",
     "vga=0x314",
     "C.UTF-8",
     100,
     37,
     8,
     BoxLines::double_lines,
     {{"f1", "ctrl-c", "alt-x"}, false, "ctrl-backslash"}},
};

class LinuxConsole : public ::testing::TestWithParam<Console> {
  protected:
    void SetUp() override {
        if (!real_terminals::installed("qemu-system-x86_64")) {
            GTEST_SKIP() << "QEMU is not installed (Debian package qemu-system-x86)";
        }
        const auto kernel = kernel_image();
        if (!kernel) GTEST_SKIP() << "no kernel image in /boot (Debian package linux-image-amd64)";
        if (::access(kernel->c_str(), R_OK) != 0) {
            GTEST_SKIP() << *kernel << " cannot be read by this user";
        }

        test_support::write_file(m_directory.file("TAMBORIX"), occasions);
        const auto built =
            real_terminals::run_tool({TAMBORIX_MAKE_INITRAMFS, m_directory.file("initrd.cpio"),
                                      TAMBORIX_PROGRAM, m_directory.file("TAMBORIX")},
                                     {}, 60s);
        if (built.status == 3) GTEST_SKIP() << built.output;
        ASSERT_EQ(built.status, 0) << "make_initramfs.sh failed";

        const Console& console = GetParam();
        const std::string options = std::string("console=tty1 quiet loglevel=0 ") +
                                    console.kernel_option + " LANG=" + console.locale;
        // No acceleration is needed, nor a display window: the monitor takes
        // the screendumps and the keys, the serial line carries init's lines.
        std::vector<std::string> command = {
            "qemu-system-x86_64", "-m",   "256", "-accel", "tcg", "-display", "none", "-vga", "std",
            "-no-reboot",         "-net", "none"};
        const std::vector<std::pair<std::string, std::string>> options_with_values = {
            {"-kernel", *kernel},
            {"-initrd", m_directory.file("initrd.cpio")},
            {"-append", options},
            {"-monitor", "unix:" + m_directory.file("monitor") + ",server,nowait"},
            {"-serial", "file:" + m_directory.file("serial")},
            {"-rtc", "base=" + machine_clock},
        };
        for (const auto& [option, value] : options_with_values) {
            command.push_back(option);
            command.push_back(value);
        }
        m_machine = std::make_unique<ChildProcess>(command, real_terminals::EnvironmentChanges{},
                                                   m_directory.file("qemu.log"));
        m_monitor = std::make_unique<Monitor>(m_directory.file("monitor"));
        ASSERT_TRUE(m_monitor->connected())
            << "no monitor: " << e2e::read_file(m_directory.file("qemu.log"));
    }

    void TearDown() override {
        m_monitor.reset();
        m_machine.reset();
    }

    std::optional<Screen> shot() {
        const std::string path = m_directory.file("shot.ppm");
        std::filesystem::remove(path);
        if (!m_monitor->command("screendump " + path)) return std::nullopt;
        auto image = Image::from_ppm(e2e::read_file(path));
        if (!image) return std::nullopt;
        return Screen{std::move(*image), GetParam().cell_width};
    }

    std::vector<Screen> shots_apart(std::size_t count) {
        std::vector<Screen> shots;
        auto next = Clock::now();
        while (shots.size() < count) {
            std::this_thread::sleep_until(next);
            next += 200ms;
            if (auto screen = shot()) shots.push_back(std::move(*screen));
        }
        return shots;
    }

    // A line the machine's init wrote on the serial line: "NAME: value".
    std::optional<std::string> reported(const std::string& name) const {
        std::istringstream lines(e2e::read_file(m_directory.file("serial")));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
        }
        return std::nullopt;
    }

    std::optional<std::string> status_within(std::chrono::milliseconds timeout) const {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (auto status = reported("status")) return status;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // Keeps a screendump for a person to look at after a failure.
    std::string keep(const Screen& screen, const std::string& what) const {
        const std::filesystem::path directory = TAMBORIX_FAILED_SHOTS;
        std::filesystem::create_directories(directory);
        return save_png(
            screen, (directory / (std::string(GetParam().name) + "-" + what + ".png")).string());
    }

    static std::string save_png(const Screen& screen, const std::string& path) {
        const std::string pixmap = path + ".ppm";
        std::ofstream(pixmap, std::ios::binary) << screen.image.to_ppm();
        const auto converted =
            real_terminals::run_tool({"convert", pixmap, "png:" + path}, {}, 20s);
        if (converted.status == 0) {
            std::filesystem::remove(pixmap);
            return path;
        }
        return pixmap;
    }

    char32_t expected(int row, int column) const { return m_layout.at(row, column); }

    // The columns of the row whose cells hold ink where the text has a
    // glyph and none where it has a blank, or empty.
    std::string ink_mismatches(const Screen& screen, int row) const {
        std::ostringstream found;
        for (int column = 1; column <= screen.columns(); ++column) {
            const char32_t wanted = expected(row, column);
            if (wanted == U'~') continue;
            const bool ink = screen.cell(row, column).lit_count() > 0;
            if ((wanted != U' ') != ink) found << " " << column << (ink ? " (ink)" : " (no ink)");
        }
        return found.str();
    }

    bool invisible(const Screen& screen, int row) const {
        for (int column = 1; column <= screen.columns(); ++column) {
            if (screen.cell(row, column).lit_count() > 0) return false;
        }
        return true;
    }

    // Shots until one satisfies the predicate, for at most the timeout.
    std::optional<Screen> shot_when(const std::function<bool(const Screen&)>& predicate,
                                    std::chrono::milliseconds timeout) {
        std::optional<Screen> last;
        const auto deadline = Clock::now() + timeout;
        do {
            last = shot();
            if (last && predicate(*last)) return last;
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < deadline && !reported("status"));
        if (last) ADD_FAILURE() << "last screendump: " << keep(*last, "waited-for");
        return std::nullopt;
    }

    // Shots 0.2 s apart while the count-up runs, one of them with the
    // blinking rows in their shown half.
    std::vector<Screen> blinking_shots() {
        std::vector<Screen> shots = shots_apart(12);
        const auto shown = std::find_if(shots.begin(), shots.end(), [&](const Screen& screen) {
            for (const int row : m_layout.blinking) {
                if (!ink_mismatches(screen, row).empty()) return false;
            }
            return true;
        });
        if (shown == shots.end()) {
            ADD_FAILURE() << "the blinking rows never shown whole: "
                          << keep(shots.front(), "never");
            return {};
        }
        std::iter_swap(shots.begin(), shown);
        return shots;
    }

    // Every cell of the console: ink where the layout has a glyph, black
    // behind it, the count-up's text red and the rest bright white.
    void check_cells_and_colours(const Screen& screen) const {
        for (int row = 1; row <= screen.rows(); ++row) {
            EXPECT_EQ(ink_mismatches(screen, row), "")
                << "row " << row << ": " << keep(screen, "cells");
            std::ostringstream wrong;
            for (int column = 1; column <= screen.columns(); ++column) {
                const Cell cell = screen.cell(row, column);
                if (cell.background != Colour::black) {
                    wrong << " " << column << " (background " << to_string(cell.background) << ")";
                }
                if (cell.lit_count() == 0 || expected(row, column) == U'~') continue;
                const bool red = row == m_layout.count_up_row && column >= count_up_first_column &&
                                 column <= count_up_last_column;
                const Colour wanted = red ? Colour::red : Colour::bright_white;
                if (cell.ink != wanted)
                    wrong << " " << column << " (" << to_string(cell.ink) << ")";
            }
            EXPECT_EQ(wrong.str(), "")
                << "row " << row << ", cells in the wrong colours: " << keep(screen, "colours");
        }
    }

    // The blinking rows shown whole or not at all in each shot, both seen
    // more than once; every other row the same in all of them.
    void check_blinking(const std::vector<Screen>& shots) const {
        for (const int row : m_layout.blinking) {
            int whole = 0;
            int hidden = 0;
            for (const Screen& screen : shots) {
                whole += ink_mismatches(screen, row).empty();
                hidden += invisible(screen, row);
            }
            // A screendump may catch the console half way through a redraw.
            const int partly = static_cast<int>(shots.size()) - whole - hidden;
            EXPECT_TRUE(whole >= 2 && hidden >= 2 && partly <= 2)
                << "row " << row << " shown whole in " << whole << ", invisible in " << hidden
                << " and partly shown in " << partly << " of " << shots.size()
                << " shots 0.2 s apart";
        }
        for (int row = 1; row <= shots.front().rows(); ++row) {
            if (m_layout.blinks(row)) continue;
            for (std::size_t k = 1; k < shots.size(); ++k) {
                ASSERT_EQ(shots.front().changed_pixels(shots[k], row, m_layout), 0)
                    << "row " << row << " changed between shot 1 and shot " << k + 1 << ": "
                    << keep(shots.front(), "steady-first") << " "
                    << keep(shots[k], "steady-changed");
            }
        }
    }

    e2e::TemporaryDirectory m_directory;
    std::unique_ptr<ChildProcess> m_machine;
    std::unique_ptr<Monitor> m_monitor;
    Layout m_layout = start_screen(GetParam().lines);
};

TEST_P(LinuxConsole, StartScreenBlinkingKeysAndEnd) {
    const Console& console = GetParam();

    // Booting, the title's pause and today's tunes come before the menu and
    // the count-up's first step.
    const int menu_row = m_layout.count_up_row - 3;
    std::optional<Screen> menu;
    const auto deadline = Clock::now() + 120s;
    while (Clock::now() < deadline && !reported("status")) {
        menu = shot();
        if (menu && menu->image.width() == console.columns * console.cell_width &&
            ink_mismatches(*menu, menu_row).empty() &&
            ink_mismatches(*menu, m_layout.count_up_row).empty()) {
            break;
        }
        menu.reset();
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(menu) << "no main menu on row " << menu_row << " within 120 s; status "
                      << reported("status").value_or("none") << "; serial line:\n"
                      << e2e::read_file(m_directory.file("serial"));
    EXPECT_EQ(reported("date").value_or("none"), machine_date);
    ASSERT_EQ(menu->image.width(), console.columns * console.cell_width);
    ASSERT_EQ(menu->image.height() / 16, console.rows);  // a part row may be left below

    std::vector<Screen> shots = blinking_shots();
    ASSERT_FALSE(shots.empty());
    const Screen& shown = shots.front();
    if (const char* pictures = std::getenv("TAMBORIX_PICTURES")) {
        save_png(shown, std::string(pictures) + "/linux-console-" + console.name + ".png");
    }
    {
        SCOPED_TRACE("the start screen's cells at the top left, in their colours");
        check_cells_and_colours(shown);
    }
    {
        SCOPED_TRACE(
            "each character drawn with one glyph, and different ones with different glyphs");
        std::map<char32_t, std::pair<std::vector<bool>, std::string>> glyphs;
        for (int row = 1; row <= static_cast<int>(m_layout.rows.size()); ++row) {
            for (int column = 1; column <= 80; ++column) {
                const char32_t wanted = expected(row, column);
                if (wanted == U'~') continue;
                const Cell cell = shown.cell(row, column);
                const std::string place =
                    "row " + std::to_string(row) + ", column " + std::to_string(column);
                const auto [known, added] = glyphs.try_emplace(wanted, cell.lit, place);
                EXPECT_TRUE(added || known->second.first == cell.lit)
                    << place << " differs from " << known->second.second << ", the same character";
            }
        }
        for (auto a = glyphs.begin(); a != glyphs.end(); ++a) {
            for (auto b = std::next(a); b != glyphs.end(); ++b) {
                EXPECT_TRUE(a->second.first != b->second.first)
                    << a->second.second << " and " << b->second.second
                    << " show the same glyph for different characters";
            }
        }
        for (int row = 1; row <= static_cast<int>(m_layout.rows.size()); ++row) {
            for (int column = 1; column <= 80; ++column) {
                const auto lines = edge_lines_of(expected(row, column));
                if (!lines) continue;
                const EdgeLines seen = edge_lines(shown.cell(row, column));
                EXPECT_EQ(seen, *lines)
                    << "row " << row << ", column " << column << ": " << describe(seen)
                    << " lines reach the edges, not " << describe(*lines);
            }
        }
    }
    {
        SCOPED_TRACE("today's row and the closing line blink, the other rows stay steady");
        check_blinking(shots);
    }

    // Extended keys, Alt with a letter and Ctrl+C: the menu takes them and
    // counts on; nothing is echoed, and nothing ends the program, which an
    // Escape would do once its queued beeps (at most about 3.6 s) are over.
    if (!console.keys.ignored.empty()) {
        for (const std::string& key : console.keys.ignored) {
            ASSERT_TRUE(m_monitor->command("sendkey " + key));
        }
        const auto sent = Clock::now();
        std::this_thread::sleep_until(sent + 1s);
        const auto earlier = shot();
        std::this_thread::sleep_until(sent + 2s);
        const auto later = shot();
        ASSERT_TRUE(earlier && later);
        for (int row = 1; row <= console.rows; ++row) {
            if (!m_layout.blinks(row)) {
                EXPECT_EQ(shown.changed_pixels(*later, row, m_layout), 0)
                    << "row " << row << " changed after the keys: " << keep(*later, "keys");
            }
        }
        int count_changed = 0;
        for (int column = count_first_column; column < count_first_column + 5; ++column) {
            count_changed += earlier->cell(m_layout.count_up_row, column).lit !=
                             later->cell(m_layout.count_up_row, column).lit;
        }
        EXPECT_GT(count_changed, 0) << "the count-up stopped: " << keep(*later, "stopped");
        std::this_thread::sleep_until(sent + 5s);
        EXPECT_FALSE(reported("status")) << "the program ended after the keys";
    }

    // A month typed at the prompt, a mistyped digit taken back with the
    // console's Backspace, which sends DEL.
    if (console.keys.month_search) {
        for (const char* key : {"s", "0", "6", "backspace"}) {
            ASSERT_TRUE(m_monitor->command(std::string("sendkey ") + key));
        }
        m_layout = Layout{{U"SELECT MONTH (1-12): ? 0~"}, {}, 0};
        const auto prompt = shot_when(
            [&](const Screen& screen) {
                for (int row = 1; row <= screen.rows(); ++row) {
                    if (!ink_mismatches(screen, row).empty()) return false;
                }
                // Column 25 holds the cursor's underline, nothing above it.
                const Cell cursor = screen.cell(1, 25);
                for (int y = 0; y < 13; ++y) {
                    for (int x = 0; x < cursor.width; ++x) {
                        if (cursor.pixel(x, y)) return false;
                    }
                }
                return true;
            },
            10s);
        ASSERT_TRUE(prompt) << "no prompt with the 0 typed and the 6 taken back";
        for (const char* key : {"5", "ret"}) {
            ASSERT_TRUE(m_monitor->command(std::string("sendkey ") + key));
        }
        m_layout = may_listing(console.lines);
        const int may_menu_row = m_layout.count_up_row - 3;
        ASSERT_TRUE(shot_when(
            [&](const Screen& screen) { return ink_mismatches(screen, may_menu_row).empty(); },
            10s))
            << "no menu below May's listing";
        shots = blinking_shots();
        ASSERT_FALSE(shots.empty());
        SCOPED_TRACE("May's listing");
        check_cells_and_colours(shots.front());
        check_blinking(shots);
    }
    const Screen& reference = shots.front();

    // The end: by a key, or by the count-up reaching 200, with status 0.
    if (!console.keys.ending.empty()) {
        ASSERT_TRUE(m_monitor->command("sendkey " + console.keys.ending));
    }
    const auto status = status_within(console.keys.ending.empty() ? 60s : 10s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, "0");

    const std::vector<Screen> ended = shots_apart(4);
    const int count_up_row = m_layout.count_up_row;
    if (console.keys.ending.empty()) {
        // " 200 " from column 56, its digits drawn as those of "TO 200".
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(ended.front().cell(count_up_row, count_first_column + 1 + k).lit ==
                        ended.front().cell(count_up_row, hundreds_column_in_text + k).lit)
                << "digit " << k + 1
                << " of the last count is not that of 200: " << keep(ended.front(), "last-count");
        }
        EXPECT_EQ(ended.front().cell(count_up_row, count_first_column).lit_count(), 0);
        EXPECT_EQ(ended.front().cell(count_up_row, count_first_column + 4).lit_count(), 0);
    }
    {
        SCOPED_TRACE("the kept screen: unchanged, the blinking text with the blink attribute");
        for (const Screen& screen : ended) {
            for (int row = 1; row <= count_up_row; ++row) {
                if (!m_layout.blinks(row)) {
                    EXPECT_EQ(reference.changed_pixels(screen, row, m_layout), 0)
                        << "row " << row << " changed at the end: " << keep(screen, "kept");
                    continue;
                }
                // Both QEMU's VGA and the frame buffer console show the
                // attribute's blink bit as a dark grey background.
                EXPECT_EQ(ink_mismatches(screen, row), "") << "row " << row;
                const std::u32string& text = m_layout.text_of(row);
                const int from = static_cast<int>(text.find_first_not_of(U' ')) + 1;
                for (int column = from; column <= static_cast<int>(text.size()); ++column) {
                    const Cell cell = screen.cell(row, column);
                    EXPECT_TRUE(cell.background == Colour::dark_grey &&
                                (cell.lit_count() == 0 || cell.ink == Colour::bright_white))
                        << "row " << row << ", column " << column << ": " << to_string(cell.ink)
                        << " on " << to_string(cell.background) << ": " << keep(screen, "kept");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Consoles, LinuxConsole, ::testing::ValuesIn(consoles),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace tamborix::linux_console
