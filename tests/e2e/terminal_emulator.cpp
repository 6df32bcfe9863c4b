/*
 * Runs a program's output through libvterm and reads the screen back in the program's own terms:
 * positions from 1, code page 437 bytes and PC palette colours. Bytes enter through feed; libvterm
 * updates its cells and calls back to record cursor visibility, titles and bells. raw_cell fetches
 * one cell, cell adds its glyph and code, and row_codes joins the codes of a row. Answers and
 * encoded keys leave through a single output function, which encode borrows for the length of one
 * call.
 */
#include "e2e/terminal_emulator.h"

#include <iconv.h>
#include <vterm.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace tamborix::e2e {

namespace {

// Takes a code point up to 0x10FFFF. The first byte tells the length and each further byte carries
// six bits: U+2554 becomes E2 95 94.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int colour_index(const VTermColor& colour, bool foreground) {
    // The default must be tested first, because in libvterm it is a flag on a colour that also has
    // an ordinary kind and value. Both negative results become nullopt in pc_colour_of.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;  // direct colour: never sent by the program
}

// ANSI index to PC palette: red and blue trade places, bright stays +8.
int pc_of_ansi(int ansi) {
    // The mask keeps the green and bright bits, and the two shifts swap bits 0 and 2. ANSI 1
    // becomes 4, and 12 (bright blue) becomes 9.
    return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
}

VTermKey vterm_key(Key key) {
    switch (key) {
        case Key::Enter:
            return VTERM_KEY_ENTER;
        case Key::Escape:
            return VTERM_KEY_ESCAPE;
        case Key::Backspace:
            return VTERM_KEY_BACKSPACE;
        case Key::Tab:
            return VTERM_KEY_TAB;
        case Key::Up:
            return VTERM_KEY_UP;
        case Key::Down:
            return VTERM_KEY_DOWN;
        case Key::Left:
            return VTERM_KEY_LEFT;
        case Key::Right:
            return VTERM_KEY_RIGHT;
        case Key::Home:
            return VTERM_KEY_HOME;
        case Key::End:
            return VTERM_KEY_END;
        case Key::PageUp:
            return VTERM_KEY_PAGEUP;
        case Key::PageDown:
            return VTERM_KEY_PAGEDOWN;
        case Key::Insert:
            return VTERM_KEY_INS;
        case Key::Delete:
            return VTERM_KEY_DEL;
        default:
            break;
    }
    // Function keys are numbered by their distance from F1, so F1 to F10 must stay together and in
    // order in Key; F3 gives 3.
    const int function = static_cast<int>(key) - static_cast<int>(Key::F1) + 1;
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(function));
}

// The graphic glyphs of codes 1 to 31 and 127, which the C library's code
// page 437 converter maps to control characters instead.
constexpr const char* control_code_glyphs[32] = {
    nullptr,  "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr const char* delete_code_glyph = "\u2302";

// Glyph to code, built apart from the program's own table: the printable
// codes through the C library's converter, the graphic glyphs above by hand.
std::map<std::string, std::uint8_t, std::less<>> make_glyph_codes() {
    // The transparent comparison lets code_of_glyph search with a string_view without building a
    // string.
    std::map<std::string, std::uint8_t, std::less<>> map;
    const iconv_t converter = iconv_open("UTF-8", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no code page 437 converter in the C library");
    }
    for (int code = 32; code < 256; ++code) {
        // The converter would give a control character here; the glyph is added by hand below.
        if (code == 127) continue;
        // iconv moves the pointers and counts it is given, so all of them are set up afresh for
        // each code.
        char in = static_cast<char>(code);
        char out[8];
        char* in_at = &in;
        char* out_at = out;
        std::size_t in_left = 1;
        std::size_t out_left = sizeof out;
        if (iconv(converter, &in_at, &in_left, &out_at, &out_left) ==
            static_cast<std::size_t>(-1)) {
            // The converter is a plain handle, so it has to be closed before the exception leaves.
            iconv_close(converter);
            throw std::runtime_error("code page 437 converter refused code " +
                                     std::to_string(code));
        }
        // out_at now points behind the last byte written, which gives the glyph's length. Code 255
        // converts to the no-break space, a key of its own, so an ordinary blank always reads back
        // as 32.
        map.emplace(std::string(out, out_at), static_cast<std::uint8_t>(code));
    }
    iconv_close(converter);
    // Starts at 1 because entry 0 is null, and a string cannot be made from that.
    for (int code = 1; code < 32; ++code) map.emplace(control_code_glyphs[code], code);
    map.emplace(delete_code_glyph, 127);
    map.emplace("", 32);  // a cell never written
    return map;
}

}  // namespace

std::optional<std::uint8_t> code_of_glyph(std::string_view glyph) {
    // Built on the first call and then shared. If building throws, the next call tries again.
    static const auto codes = make_glyph_codes();
    const auto found = codes.find(glyph);
    if (found == codes.end()) return std::nullopt;
    return found->second;
}

std::optional<int> pc_colour_of(int ansi, bool bold) {
    if (ansi < 0 || ansi > 15) return std::nullopt;
    // Bold sets the bright bit: ANSI 3 becomes 6, and 14 with bold. Colours that are already
    // bright stay as they are.
    return pc_of_ansi(ansi) | (bold ? 8 : 0);
}

std::optional<int> EmulatorCell::pc_foreground() const {
    return pc_colour_of(foreground, bold);
}

std::optional<int> EmulatorCell::pc_background() const {
    // Bold is left out, as it brightens the text alone.
    return pc_colour_of(background);
}

// What libvterm calls. The user pointer is the emulator itself, and being nested gives these
// functions access to its private members.
struct TerminalEmulator::Callbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<TerminalEmulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->m_cursor_visible = value->boolean != 0;
        if (prop == VTERM_PROP_TITLE) {
            // Counts every time a title is set, even to the same text.
            ++self->m_title_changes;
            self->m_title = value->string != nullptr ? value->string : "";
        }
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<TerminalEmulator*>(user)->m_bells;
        return 1;
    }
    static void output(const char* bytes, size_t size, void* user) {
        auto* self = static_cast<TerminalEmulator*>(user);
        // With no output function set, the bytes are dropped.
        if (self->m_output) self->m_output(std::string_view(bytes, size));
    }
    // The entries go by position. libvterm keeps the pointer to this table, so it must be static.
    // Cursor moves need no entry, since cursor asks for the position when it is wanted.
    static constexpr VTermScreenCallbacks screen_callbacks = {
        nullptr, nullptr, nullptr, &settermprop, &bell, nullptr, nullptr, nullptr,
    };
};

void TerminalEmulator::VTermDeleter::operator()(VTerm* vt) const {
    // This frees the screen too, so m_screen is a plain pointer that nobody else may free.
    vterm_free(vt);
}

TerminalEmulator::TerminalEmulator(int rows, int columns)
    : m_vt(vterm_new(rows, columns)), m_rows(rows), m_columns(columns) {
    if (!m_vt) throw std::runtime_error("vterm_new failed");
    VTerm* vt = m_vt.get();
    // Without UTF-8 mode the glyphs' bytes would become cells of their own.
    vterm_set_utf8(vt, 1);
    m_screen = vterm_obtain_screen(vt);
    // libvterm stores this pointer here and for the output below, so the emulator must stay at one
    // address; copying is deleted for it.
    vterm_screen_set_callbacks(m_screen, &Callbacks::screen_callbacks, this);
    // Without it an alternate screen would overwrite the normal one.
    vterm_screen_enable_altscreen(m_screen, 1);
    // The screen needs a reset before its first use; the 1 asks for a hard one, which also clears
    // it.
    vterm_screen_reset(m_screen, 1);
    vterm_output_set_callback(vt, &Callbacks::output, this);
}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::feed(std::string_view bytes) {
    // A chunk may end in the middle of a sequence or a character, as libvterm carries its state
    // over to the next call.
    if (!bytes.empty()) vterm_input_write(m_vt.get(), bytes.data(), bytes.size());
}

void TerminalEmulator::resize(int rows, int columns) {
    m_rows = rows;
    // row_codes reads this many cells, so it must change along with libvterm's own size.
    m_columns = columns;
    vterm_set_size(m_vt.get(), rows, columns);
}

EmulatorRawCell TerminalEmulator::raw_cell(int row, int column) const {
    // The copy below goes by index over both arrays, so their lengths must agree.
    static_assert(std::tuple_size_v<decltype(EmulatorRawCell::characters)> ==
                  VTERM_MAX_CHARS_PER_CELL);
    VTermScreenCell raw{};
    // libvterm counts from 0 and returns 0 outside the screen, so row 0 or a column past the edge
    // throws.
    if (!vterm_screen_get_cell(m_screen, VTermPos{row - 1, column - 1}, &raw)) {
        throw std::out_of_range("no such cell");
    }
    EmulatorRawCell cell;
    for (std::size_t i = 0; i < cell.characters.size(); ++i) cell.characters[i] = raw.chars[i];
    cell.foreground = colour_index(raw.fg, true);
    cell.background = colour_index(raw.bg, false);
    cell.bold = raw.attrs.bold != 0;
    cell.blink = raw.attrs.blink != 0;
    return cell;
}

EmulatorCell TerminalEmulator::cell(int row, int column) const {
    const EmulatorRawCell raw = raw_cell(row, column);
    EmulatorCell cell;
    // The characters end at the first 0. The filler in the second half of a wide glyph is no code
    // point and is skipped, so that cell reads as a blank.
    for (std::size_t i = 0; i < raw.characters.size() && raw.characters[i] != 0; ++i) {
        if (raw.characters[i] != 0xFFFFFFFFu) append_utf8(cell.text, raw.characters[i]);
    }
    if (cell.text.empty()) cell.text.assign(1, ' ');
    cell.code = code_of_glyph(cell.text);
    cell.foreground = raw.foreground;
    cell.background = raw.background;
    cell.bold = raw.bold;
    cell.blink = raw.blink;
    return cell;
}

std::string TerminalEmulator::row_codes(int row) const {
    std::string codes;
    // The result is as long as the screen is wide, so an index in it is the column less 1.
    for (int column = 1; column <= m_columns; ++column) {
        const auto code = cell(row, column).code;
        codes += code ? static_cast<char>(*code) : '?';
    }
    return codes;
}

EmulatorCursor TerminalEmulator::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt.get()), &pos);
    // The position comes from libvterm at the time of the call, the visibility from the last
    // change reported to settermprop.
    return EmulatorCursor{pos.row + 1, pos.col + 1, m_cursor_visible};
}

void TerminalEmulator::press(Key key) {
    vterm_keyboard_key(m_vt.get(), vterm_key(key), VTERM_MOD_NONE);
}

std::string TerminalEmulator::encode(Key key) {
    std::string bytes;
    // The replacement writes into a local string, so the real function must be back in place
    // before returning. That is enough, because libvterm hands over a key's bytes before press
    // returns.
    auto output = std::exchange(m_output, [&bytes](std::string_view b) { bytes += b; });
    press(key);
    m_output = std::move(output);
    return bytes;
}

void TerminalEmulator::type(char32_t character) {
    vterm_keyboard_unichar(m_vt.get(), static_cast<std::uint32_t>(character), VTERM_MOD_NONE);
}

}  // namespace tamborix::e2e
