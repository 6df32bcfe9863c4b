/*
 * Feeds recorded output to an emulator and compares the screens it shows. advance_until resumes at
 * the stored offset, so successive calls find successive moments, and pictures taken between them
 * give picture_change its two sides.
 */
#include "screen_replay.h"

namespace tamborix::bench {

ScreenReplay::ScreenReplay(std::string bytes, int rows, int columns)
    : m_bytes(std::move(bytes)), m_emulator(rows, columns) {}

std::optional<std::size_t> ScreenReplay::advance_until(
    const std::function<bool(const e2e::TerminalEmulator&)>& predicate) {
    while (m_offset < m_bytes.size()) {
        // One byte at a time makes the offset exact; the predicate is first asked after a new
        // byte, not about the screen as it stands.
        m_emulator.feed(std::string_view(m_bytes).substr(m_offset, 1));
        ++m_offset;
        if (predicate(m_emulator)) return m_offset;
    }
    return std::nullopt;
}

ScreenPicture ScreenReplay::picture() const {
    ScreenPicture cells;
    for (int row = 1; row <= m_emulator.rows(); ++row)
        for (int column = 1; column <= m_emulator.columns(); ++column)
            cells.push_back(m_emulator.cell(row, column));
    return cells;
}

namespace {

bool looks_same(const e2e::EmulatorCell& a, const e2e::EmulatorCell& b) {
    if (a.text != b.text || a.background != b.background || a.blink != b.blink) return false;
    return a.text == " " || (a.foreground == b.foreground && a.bold == b.bold);
}

}  // namespace

PictureChange picture_change(const ScreenPicture& before, const ScreenPicture& after) {
    PictureChange change;
    // Cells are paired by index, so both pictures need the same number of columns.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (looks_same(before[i], after[i])) continue;
        ++change.cells;
        change.glyph_bytes += after[i].text.size();
    }
    return change;
}

}  // namespace tamborix::bench
