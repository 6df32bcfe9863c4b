/*
 * Runs the program on a pseudo-terminal and reads its screen back as code page 437 text. A call to
 * start puts the session into m_session, which the screen readers and waits use without checking,
 * so start has to come first. The waits wrap the plain readers in predicates and leave the
 * repeating and the timeout to wait_until. For screens that may already be gone, the recorded
 * output is replayed into a separate emulator. Rows and columns count from 1.
 */
#include "app/app_test_support.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace tamborix::app_test {

std::vector<std::pair<std::string, std::string>> pinned_date(const std::string& day) {
    // The sanitizers' run-time must otherwise come first among the preloads.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Options already set stay in front, joined by a colon: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    std::string asan = sanitizer ? std::string(sanitizer) + ":" : std::string();
    return {{"LD_PRELOAD", TAMBORIX_FAKETIME_LIBRARY},
            {"FAKETIME", "@" + day + " 12:00:00"},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
            {"TZ", "UTC"},
            {"ASAN_OPTIONS", asan + "verify_asan_link_order=0"}};
}

void AppTest::write_file(const std::string& name, std::string_view bytes) const {
    test_support::write_file(m_directory.file(name), bytes);
}

bool AppTest::exists(const std::string& name) const {
    return test_support::exists(m_directory.file(name));
}

// Uses lstat, so a symbolic link gives its own inode and not its target's. 0 means the status
// could not be read, as for an absent file; check exists first where that matters.
unsigned long AppTest::inode_of(const std::string& name) const {
    struct stat status {};
    if (::lstat(m_directory.file(name).c_str(), &status) != 0) return 0;
    return static_cast<unsigned long>(status.st_ino);
}

TerminalSession& AppTest::start() {
    return start({}, {});
}

TerminalSession& AppTest::start(
    const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<std::string> command{TAMBORIX_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    e2e::LaunchOptions options(command);
    options.in_directory(m_directory.path());
    for (const auto& [name, value] : environment) options.with_environment(name, value);
    // A second start replaces the session, and references returned by an earlier call are then no
    // longer valid.
    m_session = std::make_unique<TerminalSession>(options);
    return *m_session;
}

std::vector<std::pair<std::string, std::string>> AppTest::capture_sound() const {
    // Complete by itself: it replaces the system's ALSA configuration.
    std::ofstream(m_directory.file("sound.conf")) << "pcm.!default {\n"
                                                     "    type file\n"
                                                     "    slave.pcm { type null }\n"
                                                     "    file \""
                                                  << captured_sound_file()
                                                  << "\"\n"
                                                     "    format \"wav\"\n"
                                                     "}\n";
    // The stream above is a temporary, closed at the end of its statement, so the configuration is
    // written out before its path is handed over.
    return {{"ALSA_CONFIG_PATH", m_directory.file("sound.conf")}};
}

// Column 1 is index 0, so column 56 with length 5 reads indices 55 to 59. A length past the row's
// end gives a shorter string.
std::string AppTest::text(int row, int column, std::size_t length) const {
    return m_session->row_codes(row).substr(static_cast<std::size_t>(column - 1), length);
}

bool AppTest::shows(int row, int column, std::string_view wanted) const {
    return text(row, column, wanted.size()) == wanted;
}

bool AppTest::wait_for(int row, int column, std::string_view wanted,
                       std::chrono::milliseconds timeout) {
    return m_session->wait_until(
        [&](const TerminalSession&) { return shows(row, column, wanted); }, timeout,
        "row " + std::to_string(row) + ", column " + std::to_string(column) + " to show '" +
            std::string(wanted) + "'");
}

std::optional<int> AppTest::row_with(std::string_view wanted) const {
    for (int r = 1; r <= 25; ++r) {
        if (row(r).find(wanted) != std::string::npos) return r;
    }
    return std::nullopt;
}

bool AppTest::wait_for_row_with(std::string_view wanted, std::chrono::milliseconds timeout) {
    return m_session->wait_until(
        [&](const TerminalSession&) { return row_with(wanted).has_value(); }, timeout,
        "a row to show '" + std::string(wanted) + "'");
}

bool AppTest::wait_for_fresh_entry_screen() {
    return m_session->wait_until(
        [&](const TerminalSession&) {
            if (!shows(6, 1, test_support::entry_menu_text)) return false;
            for (int r = 7; r <= 25; ++r) {
                if (row(r) != blank_row) return false;
            }
            return true;
        },
        e2e::default_timeout,
        "the occasion entry screen drawn afresh: its menu on row 6, "
        "rows 7 to 25 blank");
}

// Reads five cells: " 40  " stops at index 3 with the value 40. Without a blank in front or a
// digit after it, there is no count.
std::optional<int> AppTest::count_on(int row) const {
    // Printed as a blank, the digits and a blank.
    const std::string cells = text(row, 56, 5);
    if (cells[0] != ' ') return std::nullopt;
    int value = 0;
    std::size_t i = 1;
    for (; i < cells.size() && std::isdigit(static_cast<unsigned char>(cells[i])); ++i) {
        value = value * 10 + (cells[i] - '0');
    }
    // The closing blank must lie within the five cells, so a number cut off at the edge is not
    // taken for a whole one. This limits the count to three digits, 999.
    if (i == 1 || i == cells.size() || cells[i] != ' ') return std::nullopt;
    return value;
}

bool AppTest::wait_for_count(int row, int at_least, std::chrono::milliseconds timeout) {
    return m_session->wait_until(
        [&](const TerminalSession&) {
            // No readable count is treated like one still too low: the wait goes on.
            const auto count = count_on(row);
            return count && *count >= at_least;
        },
        timeout,
        "the count-up on row " + std::to_string(row) + " to reach " + std::to_string(at_least));
}

// Replays from the first byte, since what a screen shows depends on everything before it. The
// predicate is tried only after a piece that ends beyond `from`: with `from` at 100, a piece of
// bytes 90 to 103 is tested, one ending exactly at 100 is not.
std::unique_ptr<e2e::TerminalEmulator> AppTest::first_moment(
    std::size_t from, const std::function<bool(const e2e::TerminalEmulator&)>& predicate) const {
    const std::string& output = m_session->output();
    auto terminal = std::make_unique<e2e::TerminalEmulator>(25, 80);
    std::size_t done = 0;
    while (done < output.size()) {
        // Up to the next escape: a whole sequence and the text after it.
        std::size_t next = output.find('\x1b', done + 1);
        if (next == std::string::npos) next = output.size();
        terminal->feed(std::string_view(output).substr(done, next - done));
        done = next;
        if (done > from && predicate(*terminal)) return terminal;
    }
    return nullptr;
}

bool AppTest::title_shown_since(std::size_t from) const {
    return first_moment(from, [](const e2e::TerminalEmulator& t) {
               return t.row_codes(2).substr(29, 8) == "TAMBORIX";
           }) != nullptr;
}

// Checks the cells as they stand now, then, for blinking text, waits on the first glyph to see it
// alternate. Blanks have no visible foreground, so their colour is not compared.
void AppTest::expect_colour(int row, int column, std::size_t length, int colour, bool blink) {
    std::optional<int> first_glyph;
    for (int c = column; c < column + static_cast<int>(length); ++c) {
        const EmulatorCell found = cell(row, c);
        // The program blinks by itself while it runs: a blinking glyph is in
        // its colour or hidden in its background's.
        if (found.code != ' ') {
            if (!first_glyph) first_glyph = c;
            // A glyph caught in its hidden phase has no colour to compare yet; the wait below
            // covers the alternation.
            if (blink && found.pc_foreground() == found.pc_background()) continue;
            EXPECT_EQ(found.pc_foreground(), colour) << "row " << row << ", column " << c;
        }
        EXPECT_FALSE(found.blink) << "the terminal's blink at row " << row << ", column " << c;
    }
    if (blink && first_glyph) {
        EXPECT_EQ(m_session->wait_for_blinking(row, *first_glyph, colour), "");
    }
}

}  // namespace tamborix::app_test
