// A small program on the terminal console for the end-to-end tests: argv[1]
// names a scripted scenario, which draws and reads keys through a Console as
// the application's screens do. It ends the way the application does (the
// break key, a run-time error report, a termination signal) and always hands
// the terminal back; an exception nobody expects is caught here too.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/termination.h"

namespace tamborix {
namespace {

constexpr int exit_unavailable = 2;
constexpr int exit_unexpected = 70;

void print_at(Console& c, long row, long column, std::string_view text) {
    c.move_cursor(row, column);
    c.print_text(BasicString(text));
}

// Polls as the application's loops do, sleeping in between.
BasicString wait_key(Console& c) {
    for (;;) {
        BasicString key = c.poll_key();
        if (!key.empty()) return key;
        c.wait_for_input();
    }
}

std::string codes_of(const BasicString& key) {
    std::string text;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0) text += ";";
        text += std::to_string(key.code_at(i));
    }
    return text;
}

void colours(Console& c) {
    c.clear_screen();
    for (int fg = 0; fg < 16; ++fg) {
        c.set_colour(fg, std::nullopt, std::nullopt);
        print_at(c, 1, 1 + 4 * fg, "F" + std::to_string(fg));
    }
    for (int bg = 0; bg < 8; ++bg) {
        c.set_colour(15, bg, std::nullopt);
        print_at(c, 2, 1 + 4 * bg, "B" + std::to_string(bg));
    }
    c.set_colour(31, 0, 0);
    print_at(c, 3, 1, "BLINK");
    c.set_colour(std::nullopt, 1, std::nullopt);
    print_at(c, 3, 10, "BLUE BLINK");
    c.set_colour(15, 0, std::nullopt);
    print_at(c, 3, 30, "STEADY");
    c.set_colour(7, std::nullopt, std::nullopt);
    // Above row 25, so that the hand-back need not scroll the terminal.
    print_at(c, 24, 1, "READY");
    wait_key(c);
}

void scroll(Console& c) {
    c.clear_screen();
    for (int row = 1; row <= 24; ++row) print_at(c, row, 1, "line " + std::to_string(row));
    c.set_colour(14, std::nullopt, std::nullopt);
    print_at(c, 25, 1, "FOOTER");
    c.set_colour(7, std::nullopt, std::nullopt);
    c.move_cursor(24, 1);
    c.end_line();
    c.end_line();
    c.end_line();
    c.print_text("READY");
    wait_key(c);
}

void wraps(Console& c) {
    c.clear_screen();
    for (int row = 1; row <= 25; ++row) print_at(c, row, 1, std::string(80, '.'));
    // Ending in column 80 of row 24 and then the line: two scrolls.
    print_at(c, 24, 1, std::string(80, 'E'));
    c.end_line();
    print_at(c, 10, 1, std::string(80, 'A'));
    c.end_line();
    c.print_text("after A");
    print_at(c, 3, 62, std::string(19, 'B'));
    print_at(c, 4, 62, std::string(20, 'C'));
    print_at(c, 6, 4, std::string(100, 'D'));
    print_at(c, 25, 1, "READY");
    wait_key(c);
}

void glyphs(Console& c) {
    c.clear_screen();
    std::string controls;
    for (int code = 0; code < 32; ++code) controls += static_cast<char>(code);
    controls += '\x7f';
    c.move_cursor(2, 1);
    c.write_chars(controls);
    c.move_cursor(3, 1);
    c.write_chars("\xc9\xcd\xbb\xba\xc8\xbc\xc4*");
    print_at(c, 4, 1, "bell\x07 cr\r lf\n esc\x1b[2J end");
    print_at(c, 25, 1, "READY");
    wait_key(c);
}

// Every code, 64 to a row on rows 2 to 5.
void all_codes(Console& c) {
    c.clear_screen();
    for (int row = 0; row < 4; ++row) {
        std::string codes;
        for (int code = row * 64; code < row * 64 + 64; ++code) codes += static_cast<char>(code);
        c.move_cursor(row + 2, 1);
        c.write_chars(codes);
    }
    print_at(c, 25, 1, "READY");
    wait_key(c);
}

void title(Console& c) {
    c.clear_screen();
    c.move_cursor(5, 1);
    c.print_text(BasicString("\x1b]0;title\x07"));
    c.move_cursor(6, 1);
    c.print_text(BasicString("\x1b]2;other\x1b\\"));
    print_at(c, 25, 1, "READY");
    wait_key(c);
}

// Line entries until one is empty; each result is shown in brackets.
void line(Console& c) {
    c.clear_screen();
    for (;;) {
        const BasicString result = c.enter_line(BasicString("NAME"), LineEnd::NewRow);
        c.print_text(BasicString("[" + result.str() + "]"));
        c.end_line();
        if (result.empty()) break;
    }
    const BasicString stay = c.enter_line(std::nullopt, LineEnd::StayOnLine);
    c.print_text(BasicString("|" + stay.str()));
    c.end_line();
    c.print_text("DONE");
    wait_key(c);
}

// Every key's codes on a row of its own, until the break key ends it.
void keys(Console& c) {
    c.clear_screen();
    c.print_text("KEYS");
    c.end_line();
    for (;;) {
        const BasicString key = wait_key(c);
        c.print_text(BasicString(codes_of(key)));
        c.end_line();
    }
}

// Counts in place like the idle count-up; only its printing notices the
// break key.
void count(Console& c) {
    c.clear_screen();
    for (long n = 1;; n = n % 200 + 1) {
        c.move_cursor(11, 20);
        c.set_colour(4, std::nullopt, std::nullopt);
        c.print_text("COUNTING");
        c.set_colour(15, std::nullopt, std::nullopt);
        c.move_cursor(11, 56);
        c.print_number(static_cast<float>(n));
    }
}

// Writes to standard error while the console is held, and after.
void noise(Console& c) {
    c.clear_screen();
    std::fputs("NOISE WHILE HELD\n", stderr);
    print_at(c, 25, 1, "READY");
    wait_key(c);
}

void error(Console& c) {
    c.clear_screen();
    print_at(c, 1, 1, "BEFORE ERROR");
    c.set_colour(12, 1, std::nullopt);
    c.move_cursor(26, 1);
}

void exception(Console& c) {
    c.clear_screen();
    print_at(c, 1, 1, "BEFORE EXCEPTION");
    throw std::logic_error("nobody expects this");
}

// Blocks until a signal ends it: in the key wait (argument "poll") or in a
// line entry.
void wait(Console& c, bool in_line) {
    c.clear_screen();
    print_at(c, 1, 1, "WAITING " + std::to_string(::getpid()));
    c.end_line();
    for (;;) {
        if (in_line) {
            c.enter_line(BasicString("WAIT"), LineEnd::NewRow);
        } else {
            wait_key(c);
        }
    }
}

// A mark written straight to the terminal (a window title: nothing on the
// screen), to show where the console's bytes went around it.
void write_mark(std::string_view title) {
    const std::string mark = "\x1b]2;" + std::string(title) + "\x07";
    if (::write(STDOUT_FILENO, mark.data(), mark.size()) < 0) std::perror("mark");
}

// Two stretches drawn as one picture each, the first between marks; the
// second waits for a key inside.
void picture(Console& c) {
    c.clear_screen();
    print_at(c, 1, 1, "BEFORE");
    {
        const OnePicture picture(c);
        print_at(c, 2, 1, "ONE");
        write_mark("INSIDE");
        print_at(c, 3, 1, "TWO");
    }
    write_mark("AFTER");
    {
        const OnePicture picture(c);
        print_at(c, 4, 1, "THREE");
        wait_key(c);
        print_at(c, 5, 1, "FOUR");
    }
    print_at(c, 24, 1, "READY");
    wait_key(c);
}

const std::map<std::string, std::function<void(Console&)>> scenarios = {
    {"colours", colours},
    {"scroll", scroll},
    {"wraps", wraps},
    {"glyphs", glyphs},
    {"all_codes", all_codes},
    {"title", title},
    {"line", line},
    {"keys", keys},
    {"count", count},
    {"noise", noise},
    {"error", error},
    {"exception", exception},
    {"wait-poll", [](Console& c) { wait(c, false); }},
    {"wait-line", [](Console& c) { wait(c, true); }},
    {"picture", picture},
};

int run(const std::string& name) {
    const auto scenario = scenarios.find(name);
    if (scenario == scenarios.end()) {
        std::fprintf(stderr, "console_demo: no scenario '%s'\n", name.c_str());
        return exit_unavailable;
    }
    std::unique_ptr<Console> console;
    try {
        console = open_terminal_console();
    } catch (const ConsoleUnavailable& e) {
        std::fprintf(stderr, "console_demo: %s\n", e.what());
        return exit_unavailable;
    }
    int status = 0;
    try {
        scenario->second(*console);
    } catch (const ProgramEnd&) {
    } catch (const RunTimeError& e) {
        // The application's report: a new row in 7 on 0, the line, no line end.
        try {
            console->set_colour(7, 0, std::nullopt);
            console->end_line();
            console->write_chars(error_report_line(e.number(), e.location()));
        } catch (const TerminationRequest& t) {
            status = 128 + t.signal_number();
        }
    } catch (const TerminationRequest& e) {
        status = 128 + e.signal_number();
    } catch (const std::exception&) {
        status = exit_unexpected;
    }
    console->restore();
    if (name == "noise") std::fputs("NOISE AFTER\n", stderr);
    return status;
}

}  // namespace
}  // namespace tamborix

int main(int argc, char** argv) {
    tamborix::install_termination_handlers();
    return tamborix::run(argc > 1 ? argv[1] : "");
}
