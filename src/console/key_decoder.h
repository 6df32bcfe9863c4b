// Turns the bytes a terminal sends into the keys of the keyboard: character
// keys with their code page 437 codes, extended keys (0 and the PC keyboard's
// code), and the break key. Pure: bytes and times come in as arguments.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/clock.h"

namespace tamborix {

struct KeyEvent {
    enum class Kind { Character, Extended, Break };
    Kind kind = Kind::Character;
    std::uint8_t code = 0;  // character code 1-255, or the extended code
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Escape sequences of one terminal: (bytes, extended code). The decoder adds
// the common variants (both cursor-key forms, Home/End forms, the Linux
// console's F1-F5) to whatever the terminal's description gives.
using KeySequenceTable = std::vector<std::pair<std::string, std::uint8_t>>;

class KeyDecoder {
public:
    static constexpr std::chrono::milliseconds escape_delay{25};

    explicit KeyDecoder(KeySequenceTable terminal_keys = {});

    // Bytes as they were read, in any pieces.
    void feed(std::string_view bytes, ClockTime now);
    // The next complete key. A lone Escape (or the start of a sequence that
    // never completed) is given out once escape_delay has passed since its
    // bytes arrived.
    std::optional<KeyEvent> next(ClockTime now);
    // When an undecided prefix will be settled, for the reader's wait.
    std::optional<ClockTime> deadline() const;

private:
    struct State;
    std::vector<std::pair<std::string, std::uint8_t>> m_sequences;
    std::string m_pending;
    ClockTime m_pending_since{};
    std::deque<KeyEvent> m_ready;
};

}  // namespace tamborix
