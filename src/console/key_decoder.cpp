#include "console/key_decoder.h"

#include "console/pc_keys.h"
#include "runtime/cp437.h"
#include "runtime/utf8_decoder.h"

namespace tamborix {
namespace {

constexpr char escape = '\x1b';
// Longer sequences are not keys; the cap bounds what is held back.
constexpr std::size_t max_sequence_length = 32;

namespace code = pc_key;

KeyEvent character(std::uint8_t c) {
    return {KeyEvent::Kind::Character, c};
}
KeyEvent extended(std::uint8_t c) {
    return {KeyEvent::Kind::Extended, c};
}

struct BuiltIn {
    const char* bytes;
    KeyEvent key;
};

// The forms that xterm, VT220, the Linux console and tmux/screen send, in
// both cursor-key modes, besides what the terminal's description names.
const BuiltIn built_in_keys[] = {
    {"\x1b[A", extended(code::up)},
    {"\x1bOA", extended(code::up)},
    {"\x1b[B", extended(code::down)},
    {"\x1bOB", extended(code::down)},
    {"\x1b[C", extended(code::right)},
    {"\x1bOC", extended(code::right)},
    {"\x1b[D", extended(code::left)},
    {"\x1bOD", extended(code::left)},
    {"\x1b[H", extended(code::home)},
    {"\x1bOH", extended(code::home)},
    {"\x1b[1~", extended(code::home)},
    {"\x1b[7~", extended(code::home)},
    {"\x1b[F", extended(code::end)},
    {"\x1bOF", extended(code::end)},
    {"\x1b[4~", extended(code::end)},
    {"\x1b[8~", extended(code::end)},
    {"\x1b[2~", extended(code::insert)},
    {"\x1b[3~", extended(code::del)},
    {"\x1b[5~", extended(code::page_up)},
    {"\x1b[6~", extended(code::page_down)},
    {"\x1bOP", extended(code::f1)},
    {"\x1bOQ", extended(code::f2)},
    {"\x1bOR", extended(code::f3)},
    {"\x1bOS", extended(code::f4)},
    {"\x1b[11~", extended(code::f1)},
    {"\x1b[12~", extended(code::f2)},
    {"\x1b[13~", extended(code::f3)},
    {"\x1b[14~", extended(code::f4)},
    {"\x1b[15~", extended(code::f5)},
    {"\x1b[17~", extended(code::f6)},
    {"\x1b[18~", extended(code::f7)},
    {"\x1b[19~", extended(code::f8)},
    {"\x1b[20~", extended(code::f9)},
    {"\x1b[21~", extended(code::f10)},
    {"\x1b[[A", extended(code::f1)},
    {"\x1b[[B", extended(code::f2)},
    {"\x1b[[C", extended(code::f3)},
    {"\x1b[[D", extended(code::f4)},
    {"\x1b[[E", extended(code::f5)},
    {"\x1b[Z", extended(code::shift_tab)},
    // The keypad once the application keypad mode is on: its keys are
    // still the characters printed on them.
    {"\x1bOM", character(pc_key::enter)},
    {"\x1bOj", character('*')},
    {"\x1bOk", character('+')},
    {"\x1bOl", character(',')},
    {"\x1bOm", character('-')},
    {"\x1bOn", character('.')},
    {"\x1bOo", character('/')},
    {"\x1bOp", character('0')},
    {"\x1bOq", character('1')},
    {"\x1bOr", character('2')},
    {"\x1bOs", character('3')},
    {"\x1bOt", character('4')},
    {"\x1bOu", character('5')},
    {"\x1bOv", character('6')},
    {"\x1bOw", character('7')},
    {"\x1bOx", character('8')},
    {"\x1bOy", character('9')},
    {"\x1bOX", character('=')},
};

bool is_parameter(unsigned char c) {
    return c >= 0x20 && c <= 0x3F;
}
bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool is_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The PC scan code of a letter key, the extended code of Alt with it.
std::uint8_t alt_code(unsigned char letter) {
    static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr std::uint8_t first_codes[] = {16, 30, 44};
    const char upper = static_cast<char>(letter >= 'a' ? letter - ('a' - 'A') : letter);
    for (std::size_t r = 0; r < 3; ++r) {
        const auto at = rows[r].find(upper);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first_codes[r] + at);
    }
    return 0;  // not reached for letters
}

// A single byte below 128 other than Escape.
KeyEvent byte_key(unsigned char b) {
    if (b == 28) return {KeyEvent::Kind::Break, 0};  // Ctrl+backslash
    if (b == 127) return character(8);               // what terminals send for Backspace
    if (b == 0) return extended(code::ctrl_at);      // Ctrl+@ or Ctrl+Space
    return character(b);
}

}  // namespace

KeyDecoder::KeyDecoder(KeySequenceTable terminal_keys) {
    // The terminal's own strings come first, so that they win over a
    // built-in form that means something else there.
    for (auto& [bytes, extended_code] : terminal_keys) {
        if (bytes.size() >= 2 && bytes[0] == escape) {
            m_sequences.push_back({std::move(bytes), extended(extended_code)});
        }
    }
    for (const auto& key : built_in_keys) m_sequences.push_back({key.bytes, key.key});
}

void KeyDecoder::feed(std::string_view bytes, ClockTime now) {
    settle_if_stale(now);
    const bool had_pending = !m_pending.empty();
    std::string input = std::move(m_pending);
    input.append(bytes);
    const std::string_view view = input;
    std::size_t at = 0;
    while (at < view.size()) {
        const std::size_t taken = decode_unit(view.substr(at));
        if (taken == 0) break;
        at += taken;
    }
    m_pending.assign(view.substr(at));
    // A unit still undecided from before keeps its time; anything else left
    // over arrived now.
    if (at > 0 || !had_pending) m_pending_since = now;
}

std::optional<KeyEvent> KeyDecoder::next(ClockTime now) {
    settle_if_stale(now);
    if (m_ready.empty()) return std::nullopt;
    KeyEvent key = m_ready.front();
    m_ready.pop_front();
    return key;
}

std::optional<ClockTime> KeyDecoder::deadline() const {
    if (m_pending.empty() || m_pending[0] != escape) return std::nullopt;
    return m_pending_since + escape_delay;
}

bool KeyDecoder::take_break() {
    const auto is_break = [](const KeyEvent& key) { return key.kind == KeyEvent::Kind::Break; };
    const auto removed = std::erase_if(m_ready, is_break);
    return removed > 0;
}

bool KeyDecoder::key_waiting(ClockTime now) {
    settle_if_stale(now);
    return !m_ready.empty();
}

void KeyDecoder::discard_keys() {
    m_ready.clear();
    m_pending.clear();
    m_skipping = false;
}

void KeyDecoder::settle_if_stale(ClockTime now) {
    if (m_pending.empty() || m_pending[0] != escape) return;
    if (now - m_pending_since < escape_delay) return;
    if (m_pending.size() == 1) {
        m_ready.push_back(character(27));
    } else if (m_pending == "\x1bO") {
        m_ready.push_back(extended(code::alt_o));
    } else if (m_pending == "\x1b[") {
        m_ready.push_back(character(27));
        m_ready.push_back(character('['));
    }
    // A longer start of a sequence that stopped is dropped.
    m_pending.clear();
}

std::size_t KeyDecoder::decode_unit(std::string_view input) {
    const auto b = static_cast<unsigned char>(input[0]);
    if (m_skipping) {
        if (is_parameter(b)) return 1;
        m_skipping = false;
        if (is_final(b)) return 1;
    }
    if (b == 0x1b) return decode_escape(input);
    if (b >= 0x80) return decode_utf8(input);
    m_ready.push_back(byte_key(b));
    return 1;
}

std::size_t KeyDecoder::decode_escape(std::string_view input) {
    if (input.size() < 2) return 0;
    const auto c = static_cast<unsigned char>(input[1]);
    if (c == '[' || c == 'O') return decode_control_sequence(input);
    if (is_letter(c)) {
        m_ready.push_back(extended(alt_code(c)));
        return 2;
    }
    // Escape on its own, followed by another key.
    m_ready.push_back(character(27));
    return 1;
}

std::size_t KeyDecoder::decode_control_sequence(std::string_view input) {
    if (input[1] == '[' && input.size() > 2 && input[2] == '[') {
        // The Linux console's function keys: one more byte after "[[".
        if (input.size() < 4) return 0;
        if (!is_final(static_cast<unsigned char>(input[3]))) return 3;
        finish_sequence(input.substr(0, 4));
        return 4;
    }
    for (std::size_t i = 2; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (is_parameter(c)) {
            if (i + 1 >= max_sequence_length) {
                m_skipping = true;
                return i + 1;
            }
            continue;
        }
        if (is_final(c)) {
            finish_sequence(input.substr(0, i + 1));
            return i + 1;
        }
        // A byte that cannot belong to a sequence: the broken start is
        // dropped and the byte decoded on its own.
        return i;
    }
    return 0;
}

std::size_t KeyDecoder::decode_utf8(std::string_view input) {
    const Utf8Unit unit = decode_utf8_unit(input);
    switch (unit.kind) {
        case Utf8Unit::Kind::Incomplete:
            return 0;
        case Utf8Unit::Kind::Malformed:
            return unit.size;  // dropped
        case Utf8Unit::Kind::Character:
            break;
    }
    if (const auto c = code_of(unit.character)) m_ready.push_back(character(*c));
    return unit.size;
}

void KeyDecoder::finish_sequence(std::string_view sequence) {
    // An unknown sequence is dropped whole.
    if (const auto key = lookup(sequence)) m_ready.push_back(*key);
}

std::optional<KeyEvent> KeyDecoder::lookup(std::string_view sequence) const {
    const auto find = [this](std::string_view bytes) -> std::optional<KeyEvent> {
        for (const auto& s : m_sequences) {
            if (s.bytes == bytes) return s.key;
        }
        return std::nullopt;
    };
    if (auto key = find(sequence)) return key;

    // Keys held with Shift, Ctrl or Alt carry a modifier parameter
    // (ESC [ 1 ; 5 A, ESC [ 3 ; 2 ~, ESC O 5 P); they count as the plain key.
    const bool csi = sequence[1] == '[';
    const char final_byte = sequence.back();
    const std::string_view body = sequence.substr(2, sequence.size() - 3);
    const auto semicolon = body.find(';');
    const std::string_view first = body.substr(0, semicolon);
    const std::string_view modifier =
        semicolon == std::string_view::npos ? body : body.substr(semicolon + 1);
    const auto all_digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!all_digits(modifier)) return std::nullopt;
    if (final_byte == '~') {
        if (!csi || semicolon == std::string_view::npos || !all_digits(first)) return std::nullopt;
        return find("\x1b[" + std::string(first) + "~");
    }
    // Without a semicolon only the SS3 form carries a modifier.
    const bool modified =
        semicolon == std::string_view::npos ? !csi : first.empty() || first == "1";
    if (!modified) return std::nullopt;
    const std::string tail(1, final_byte);
    const std::string same = (csi ? "\x1b[" : "\x1bO") + tail;
    const std::string other = (csi ? "\x1bO" : "\x1b[") + tail;
    if (auto key = find(same)) return key;
    return find(other);
}

}  // namespace tamborix
