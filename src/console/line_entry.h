// Line entry on the text screen: the prompt and "? ", echo and editing of the
// typed bytes (at most 255), and the item rule that picks the result. Pure:
// keys come in one at a time, the screen is the model.
#pragma once

#include <optional>
#include <string>

#include "console/key_decoder.h"
#include "console/text_screen.h"
#include "runtime/basic_string.h"

namespace tamborix {

inline constexpr std::size_t max_line_length = 255;

// The first item of a typed line: leading blanks, tabs and line feeds
// dropped; a quoted text up to the next quote; otherwise up to a comma.
BasicString first_item(std::string_view line);

class LineEntry {
  public:
    // Writes the prompt (if any) and "? " at the cursor.
    LineEntry(TextScreen& screen, const std::optional<BasicString>& prompt);

    // One key; true when Enter ended the entry. Break keys never come here.
    bool feed(const KeyEvent& key);

    const std::string& line() const { return m_line; }
    BasicString result() const { return first_item(m_line); }

  private:
    void erase_last();

    TextScreen& m_screen;
    std::string m_line;
};

}  // namespace tamborix
