/*
 * Collects a line key by key, keeping the stored bytes and their echo in step, and cuts the first
 * item out of it. The constructor writes the prompt, then feed() takes keys until it returns true.
 * The item is picked from the whole line only when result() asks.
 */
#include "console/line_entry.h"

#include "console/pc_keys.h"

namespace tamborix {
namespace {

using pc_key::backspace;
using pc_key::enter;
using pc_key::escape;
constexpr std::uint8_t left_key = pc_key::left;

bool is_leading_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

BasicString first_item(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && is_leading_blank(line[start])) ++start;
    const std::string_view rest = line.substr(start);
    if (rest.empty()) return BasicString();
    if (rest[0] == '"') {
        const std::string_view quoted = rest.substr(1);
        // Commas inside the quotes stay: "a,b",c gives a,b. Without a closing quote, find()
        // returns npos and the rest of the line is taken.
        return BasicString(quoted.substr(0, quoted.find('"')));
    }
    return BasicString(rest.substr(0, rest.find(',')));
}

LineEntry::LineEntry(TextScreen& screen, const std::optional<BasicString>& prompt)
    : m_screen(screen) {
    // Written as it stands: a prompt that does not fit wraps, it is not moved.
    if (prompt) m_screen.write_chars(prompt->bytes());
    m_screen.write_chars("? ");
}

bool LineEntry::feed(const KeyEvent& key) {
    using Kind = KeyEvent::Kind;
    if (key.kind == Kind::Break) return false;
    if (key.kind == Kind::Character) {
        if (key.code == enter) return true;
        if (key.code == backspace) {
            erase_last();
            return false;
        }
        if (key.code == escape) {
            while (!m_line.empty()) erase_last();
            return false;
        }
    } else if (key.code == left_key) {
        erase_last();
        return false;
    }
    // Comes after the editing keys, so a full line can still be erased or ended.
    if (m_line.size() >= max_line_length) return false;
    // An extended key is kept as the byte 0.
    const char byte = key.kind == Kind::Character ? static_cast<char>(key.code) : '\0';
    m_line.push_back(byte);
    m_screen.write_chars(std::string_view(&byte, 1));
    return false;
}

void LineEntry::erase_last() {
    if (m_line.empty()) return;
    m_line.pop_back();
    m_screen.step_back();
    m_screen.write_chars(" ");
    // Writing the blank moved the cursor on again.
    m_screen.step_back();
}

}  // namespace tamborix
