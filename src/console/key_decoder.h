// Turns the bytes a terminal sends into the keys of the keyboard: character
// keys with their code page 437 codes, extended keys (0 and the PC keyboard's
// code), and the break key. Pure: bytes and times come in as arguments.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_sequences.h"
#include "runtime/clock.h"

namespace tamborix {

struct KeyEvent {
    enum class Kind { Character, Extended, Break };
    Kind kind = Kind::Character;
    std::uint8_t code = 0;  // character code 1-255, or the extended code
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
  public:
    static constexpr std::chrono::milliseconds escape_delay{25};

    // The decoder adds the common variants (both cursor-key forms, Home/End
    // forms, the Linux console's F1-F5) to the terminal's own keys.
    explicit KeyDecoder(KeySequenceTable terminal_keys = {});

    // Bytes as they were read, in any pieces.
    void feed(std::string_view bytes, ClockTime now);
    // The next complete key. A lone Escape (or the start of a sequence that
    // never completed) is given out once escape_delay has passed since its
    // bytes arrived.
    std::optional<KeyEvent> next(ClockTime now);
    // When an undecided prefix will be settled, for the reader's wait.
    std::optional<ClockTime> deadline() const;

    // The decoded keys wait here, in order, until next() takes them: this is
    // the keyboard's one queue. The break key is no key: take_break() takes
    // every break out of the queue, true if there was one.
    bool take_break();
    // A key is waiting for next().
    bool key_waiting(ClockTime now);
    // Everything typed so far is dropped, undecided bytes included.
    void discard_keys();

  private:
    struct Sequence {
        std::string bytes;
        KeyEvent key;
    };

    // Decodes the unit at the start of input; the number of bytes it took,
    // 0 when more bytes are needed to decide.
    std::size_t decode_unit(std::string_view input);
    std::size_t decode_escape(std::string_view input);
    std::size_t decode_control_sequence(std::string_view input);
    std::size_t decode_utf8(std::string_view input);
    void finish_sequence(std::string_view sequence);
    std::optional<KeyEvent> lookup(std::string_view sequence) const;
    void settle_if_stale(ClockTime now);

    std::vector<Sequence> m_sequences;
    std::string m_pending;  // one undecided unit: an Escape prefix or part of a UTF-8 character
    ClockTime m_pending_since{};
    bool m_skipping = false;  // inside an over-long sequence, whose bytes are all dropped
    std::deque<KeyEvent> m_ready;
};

}  // namespace tamborix
