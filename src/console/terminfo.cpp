// The only file that sees <term.h>. It defines a macro for every
// capability's long name (lines, columns, cursor_address, ...), so it comes
// after every other header and the names used here are freed again.
#include "console/terminfo.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "console/console.h"
#include "console/pc_keys.h"

#include <curses.h>
#include <term.h>
#undef carriage_return
#undef column_address
#undef cursor_address
#undef cursor_down
#undef cursor_left
#undef cursor_right
#undef scroll_forward

namespace tamborix {

namespace {

// Padding ("$<5>", "$<2*/>") is for terminals that need delays; sent as it
// stands it would show as text.
std::string without_padding(std::string text) {
    // Copies the text and skips each complete padding mark; anything that only resembles one is
    // kept.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = i + 2;
            while (end < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                    text[end] == '*' || text[end] == '/')) {
                ++end;
            }
            // At least one character must stand between the brackets, so "$<>" and an unclosed
            // "$<5" stay as text. For "$<5>" at index 0, end is 3 and the loop goes on at 4.
            if (end < text.size() && text[end] == '>' && end > i + 2) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<std::string> string_capability(const char* name) {
    // tigetstr answers null for a capability the terminal lacks and -1 for a name that is no
    // string capability; both count as absent. The value is copied because it belongs to the
    // loaded description, which is deleted later.
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::nullopt;
    return std::string(value);
}

// The fallback stands in only for an absent capability; one that is present but empty stays empty.
std::string string_or(const char* name, std::string fallback) {
    auto value = string_capability(name);
    return value ? without_padding(*value) : std::move(fallback);
}

// tiparm works on the copied template, so the loaded description can go.
TerminalCapabilities::Format1 format1(const char* name) {
    auto value = string_capability(name);
    // An empty function tells the renderer that the terminal has no such capability.
    if (!value) return {};
    return [templ = *value](int a) {
        // tiparm returns a buffer that its next call may overwrite, so the result is copied into a
        // string at once. Padding is removed here, after expansion, and a failed expansion sends
        // nothing.
        const char* out = tiparm(templ.c_str(), a);
        return out != nullptr ? without_padding(out) : std::string();
    };
}

TerminalCapabilities::Format2 format2(const char* name) {
    auto value = string_capability(name);
    if (!value) return {};
    // The arguments fill the template's parameters in order: row then column for cup, top then
    // bottom for csr. Both count from 0; a template for a terminal counting from 1 adds the 1
    // itself.
    return [templ = *value](int a, int b) {
        const char* out = tiparm(templ.c_str(), a, b);
        return out != nullptr ? without_padding(out) : std::string();
    };
}

// Pairs the byte sequence each key sends with its PC key code, in the order of the names.
KeySequenceTable key_table() {
    using namespace pc_key;
    static constexpr std::pair<const char*, std::uint8_t> names[] = {
        {"kf1", f1},   {"kf2", f2},      {"kf3", f3},        {"kf4", f4},       {"kf5", f5},
        {"kf6", f6},   {"kf7", f7},      {"kf8", f8},        {"kf9", f9},       {"kf10", f10},
        {"kcuu1", up}, {"kcud1", down},  {"kcub1", left},    {"kcuf1", right},  {"khome", home},
        {"kend", end}, {"kpp", page_up}, {"knp", page_down}, {"kich1", insert}, {"kdch1", del},
    };
    KeySequenceTable keys;
    for (const auto& [name, code] : names) {
        // Keys the terminal lacks are left out, and so are empty sequences, which no key press
        // could be recognised by.
        if (auto value = string_capability(name); value && !value->empty()) {
            keys.emplace_back(*value, code);
        }
    }
    return keys;
}

}  // namespace

// Loads the description, checks it, copies out all that is needed and deletes it again, leaving
// curses' current terminal as it was. A type passed in takes precedence over TERM, even when it is
// empty, which is then refused. Failures are reported as ConsoleUnavailable.
TerminalDescription read_terminal_description(const std::optional<std::string>& terminal_type) {
    std::string name;
    if (terminal_type) {
        name = *terminal_type;
    } else if (const char* env = std::getenv("TERM"); env != nullptr) {
        name = env;
    }
    if (name.empty()) throw ConsoleUnavailable("the terminal type is not known: TERM is not set");

    // setupterm replaces the current terminal, so the old one is remembered to be put back on both
    // ways out below.
    TERMINAL* const previous = cur_term;
    int status = 0;
    // With a status pointer setupterm returns its failure; without one it would print a message
    // and end the process.
    if (setupterm(name.c_str(), -1, &status) != OK) {
        throw ConsoleUnavailable("the terminal type '" + name + "' has no terminfo description");
    }

    // Nothing is guessed: a terminal that cannot address the cursor, clear,
    // set colours and reset them is refused before anything is drawn.
    std::string missing;
    // Collects all the absent names for a single message: a terminal without colours yields
    // "setaf, setab".
    for (const char* required : {"cup", "clear", "setaf", "setab", "sgr0"}) {
        if (string_capability(required)) continue;
        missing += missing.empty() ? required : std::string(", ") + required;
    }
    if (!missing.empty()) {
        // The order matters: after set_curterm, cur_term would be the previous terminal, and that
        // would be deleted instead.
        del_curterm(cur_term);
        set_curterm(previous);
        throw ConsoleUnavailable("the terminal type '" + name +
                                 "' lacks capabilities the program needs: " + missing);
    }

    TerminalCapabilities caps;
    // The check above guarantees cup, setaf and setab; csr, hpa, cuf and indn may still give empty
    // functions.
    caps.cursor_address = format2("cup");
    caps.scroll_region = format2("csr");
    caps.foreground = format1("setaf");
    caps.background = format1("setab");
    caps.column_address = format1("hpa");
    caps.cursor_right = format1("cuf");
    caps.scroll_forward_by = format1("indn");
    caps.reset_attributes = string_or("sgr0", "");
    caps.bold = string_or("bold", "");
    caps.blink = string_or("blink", "");
    caps.hide_cursor = string_or("civis", "");
    caps.show_cursor = string_or("cnorm", "");
    caps.keypad_on = string_or("smkx", "");
    caps.keypad_off = string_or("rmkx", "");
    caps.clear = string_or("clear", "");
    caps.clear_to_end_of_line = string_or("el", "");
    caps.carriage_return = string_or("cr", "");
    caps.scroll_forward = string_or("ind", "");
    caps.cursor_down = string_or("cud1", "");
    caps.cursor_left = string_or("cub1", "");
    caps.enter_line_drawing = string_or("smacs", "");
    caps.exit_line_drawing = string_or("rmacs", "");
    if (const auto pairs = string_capability("acsc")) {
        // acsc is a list of pairs, the VT100 character and then the terminal's own: "q-x|" maps q
        // to - and x to |. An odd last byte is ignored.
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
            // Unsigned, so that a byte above 127 fails the range check and does not become a
            // negative index.
            const auto drawing = static_cast<unsigned char>((*pairs)[i]);
            if (drawing < caps.line_drawing.size()) caps.line_drawing[drawing] = (*pairs)[i + 1];
        }
    }
    const int colours = tigetnum("colors");
    // tigetnum is negative when the number is absent, which, like 0, becomes 8.
    caps.colours = colours > 0 ? colours : 8;
    caps.background_erase = tigetflag("bce") > 0;
    // Has to run before the description is deleted, as it still looks up capabilities.
    KeySequenceTable keys = key_table();

    del_curterm(cur_term);
    set_curterm(previous);
    return {std::move(caps), std::move(keys)};
}

// Reads the key table too and drops it, and throws in the same cases as read_terminal_description.
TerminalCapabilities read_terminfo(const std::optional<std::string>& terminal_type) {
    return read_terminal_description(terminal_type).output;
}

}  // namespace tamborix
