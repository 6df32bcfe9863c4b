// Turns the changes of the text screen into the bytes that make a terminal
// show them. Pure: it keeps a shadow of what the terminal shows (cells,
// cursor, attributes, scrolling region, any of which may be unknown) and
// sends only the cells that differ, a scroll of rows 1-24 as one scroll of
// the terminal's region where that is cheaper, the cheapest cursor moves,
// and attribute changes only where they change. The 80x25 screen sits at the
// terminal's top left; here rows and columns count from 0.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal_capabilities.h"
#include "console/text_screen.h"

namespace tamborix {

// The graphic rendition as sent; a colour of nullopt is the terminal's
// default (after a reset).
struct TerminalPen {
    std::optional<int> foreground;  // ANSI index
    std::optional<int> background;
    bool bold = false;
    bool blink = false;
    friend bool operator==(const TerminalPen&, const TerminalPen&) = default;
};

struct TerminalPosition {
    int row = 0;
    int column = 0;
    friend bool operator==(const TerminalPosition&, const TerminalPosition&) = default;
};

struct ScrollRegion {
    int top = 0;
    int bottom = 0;
    friend bool operator==(const ScrollRegion&, const ScrollRegion&) = default;
};

struct ShadowCell {
    ScreenCell cell;
    bool known = false;
};

struct TerminalShadow {
    std::array<std::array<ShadowCell, TextScreen::columns>, TextScreen::rows> cells{};
    std::optional<TerminalPosition> cursor;
    std::optional<TerminalPen> pen;
    std::optional<ScrollRegion> region;
    std::optional<bool> cursor_visible;
};

enum class CursorVisibility { Hidden, Shown };

// How blinking cells are drawn. While the program runs it blinks them itself,
// drawing them alternately shown and hidden, because many terminals never
// render the blink attribute and those that do would blink out of step.
// Hidden is the text in its background colour, still there to be copied.
// The screen kept after the end has the terminal's own blink.
enum class BlinkDrawing { Shown, Hidden, TerminalBlink };

// What a cell looks like on the terminal when blinking is drawn that way.
ScreenCell drawn_cell(const ScreenCell& cell, BlinkDrawing blinking);

// PC palette to ANSI: bits 0 (blue) and 2 (red) trade places, bright is +8.
int ansi_colour(int pc_colour);

class Renderer {
  public:
    explicit Renderer(TerminalCapabilities capabilities, int terminal_rows = TextScreen::rows);

    // Taking the terminal over: keypad mode on, cursor hidden. The screen
    // content stays as the terminal shows it.
    std::string begin();
    // The bytes that bring the terminal up to date with the screen. Only the
    // dirty rows (and rows scrolled in) are painted where the terminal's
    // content is unknown; known cells are painted wherever they differ.
    // `changes` holds every change of `screen` since the last render: rows
    // shown right then and not dirty now are not compared again.
    std::string render(const TextScreen& screen, const ScreenChanges& changes,
                       CursorVisibility cursor);
    // Handing the terminal back: attributes reset, the full scrolling region
    // again if it was changed, the cursor shown at column 1 of the row after
    // the lowest row drawn on (the terminal scrolled up by one when that is
    // past its last row), keypad mode off. The screen content stays.
    std::string finish(const TextScreen& screen);
    // A hand-back that needs no knowledge of the moment, for a fault that
    // cannot wait: attributes reset, the full region, the cursor on a fresh
    // last row (the terminal scrolled up by one), shown, keypad mode off.
    std::string fault_hand_back() const;
    // A one-line notice on a cleared terminal; everything shown is then
    // unknown, so the next render draws the whole screen.
    std::string notice(std::string_view text, int terminal_columns);

    // The terminal's content, cursor, attributes and region are unknown, as
    // after a resize.
    void forget();
    void set_terminal_rows(int rows) { m_terminal_rows = rows; }
    // Takes effect at the next render; cells drawn otherwise are redrawn.
    void set_blink_drawing(BlinkDrawing blinking) { m_blinking = blinking; }
    BlinkDrawing blink_drawing() const { return m_blinking; }

    // Glyphs as UTF-8 or plain ASCII from now on.
    void set_utf8(bool utf8) { m_caps.utf8 = utf8; }
    const TerminalShadow& shadow() const { return m_shadow; }
    const TerminalCapabilities& capabilities() const { return m_caps; }

  private:
    TerminalCapabilities m_caps;
    TerminalShadow m_shadow;
    int m_terminal_rows;
    BlinkDrawing m_blinking = BlinkDrawing::Shown;
    bool m_region_changed = false;
    // Rows the last render (blinking drawn as m_settled_blinking) left with
    // nothing to paint.
    std::bitset<TextScreen::rows> m_settled_rows;
    // Of those, the rows with blinking cells: the others stay settled when
    // blinking is drawn another way.
    std::bitset<TextScreen::rows> m_blinking_rows;
    BlinkDrawing m_settled_blinking = BlinkDrawing::Shown;
};

}  // namespace tamborix
