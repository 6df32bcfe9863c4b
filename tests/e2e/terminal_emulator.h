// A terminal emulator for tests: bytes a program sent go in, the cells, the
// cursor and the window title come out as a real terminal would show them.
// Rows and columns count from 1, as on the program's screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tamborix::e2e {

struct EmulatorCell {
    std::string text;                  // UTF-8 of the glyph; " " for an empty cell
    std::optional<std::uint8_t> code;  // the code page 437 byte the glyph stands for
    int foreground = -1;               // ANSI colour index; -1 for the default colour
    int background = -1;
    bool bold = false;
    bool blink = false;

    // The PC palette colour the program meant; bold brightens, as programs
    // use it on 8-colour terminals. nullopt for the default colour.
    std::optional<int> pc_foreground() const;
    std::optional<int> pc_background() const;
};

// A cell as the emulator holds it, nothing built from it: cheap, for checks
// that compare whole screens again and again.
struct EmulatorRawCell {
    // 0 after the last; none for a cell never written; 0xFFFFFFFF fills the
    // second cell of a wide glyph.
    std::array<char32_t, 6> characters{};
    int foreground = -1;  // as in EmulatorCell
    int background = -1;
    bool bold = false;
    bool blink = false;
};

// The PC palette colour the program meant by an ANSI index, bold
// brightening; nullopt for the default colour.
std::optional<int> pc_colour_of(int ansi, bool bold = false);

struct EmulatorCursor {
    int row = 1;
    int column = 1;
    bool visible = true;
    friend bool operator==(const EmulatorCursor&, const EmulatorCursor&) = default;
};

// Keys as the emulator encodes them for the program, following the modes the
// program set (application cursor keys after keypad-transmit mode).
enum class Key {
    Enter,
    Escape,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
};

class TerminalEmulator {
  public:
    TerminalEmulator(int rows = 25, int columns = 80);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    EmulatorCell cell(int row, int column) const;
    EmulatorRawCell raw_cell(int row, int column) const;
    // The row as code page 437 bytes, one per cell; '?' where a glyph has
    // no code.
    std::string row_codes(int row) const;
    EmulatorCursor cursor() const;

    // Window title changes and bells seen so far.
    int title_changes() const { return m_title_changes; }
    const std::string& title() const { return m_title; }
    int bells() const { return m_bells; }

    // Where the emulator's answers and encoded keys go (to the program).
    void set_output(std::function<void(std::string_view)> output) { m_output = std::move(output); }
    void press(Key key);
    void type(char32_t character);
    // The bytes a key would send now, without sending them.
    std::string encode(Key key);

  private:
    struct Callbacks;
    struct VTermDeleter {
        void operator()(VTerm* vt) const;
    };

    std::unique_ptr<VTerm, VTermDeleter> m_vt;
    VTermScreen* m_screen = nullptr;
    int m_rows;
    int m_columns;
    bool m_cursor_visible = true;
    int m_title_changes = 0;
    std::string m_title;
    int m_bells = 0;
    std::function<void(std::string_view)> m_output;
};

// The code page 437 byte shown as this UTF-8 glyph ("" and " " are 32). The
// table is made apart from the program's own, so a wrong entry there shows.
std::optional<std::uint8_t> code_of_glyph(std::string_view glyph);

}  // namespace tamborix::e2e
