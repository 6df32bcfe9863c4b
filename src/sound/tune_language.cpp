/*
 * Parses a tune text in one pass: the reader skips blanks, commas and semicolons, takes one
 * command letter and lets its handler consume the arguments. Setting commands write straight into
 * the caller's settings, so they shape the notes that follow and stay in force after the call,
 * even when a later command fails. Notes and rests become a divisor with a sounding and a silent
 * time, and go to the callback at once.
 */
#include "sound/tune_language.h"

#include <array>
#include <optional>

#include "runtime/run_time_error.h"

namespace tamborix {

namespace {

// A shift right by one raises the pitch an octave: the A, 10847, becomes 677 in octave 4.
constexpr std::array<std::uint16_t, 12> note_table = {18078, 17016, 16070, 15225, 14463, 13559,
                                                      12761, 12052, 11418, 10847, 10220, 9642};

constexpr std::uint32_t whole_note_base = 139825;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

class TuneReader {
  public:
    TuneReader(std::string_view text, TuneSettings& settings,
               const std::function<void(const QueuedTone&)>& queue, std::source_location where)
        : m_text(text), m_settings(settings), m_queue(queue), m_where(where) {}

    void run() {
        for (;;) {
            while (m_pos < m_text.size() &&
                   (is_blank(m_text[m_pos]) || m_text[m_pos] == ',' || m_text[m_pos] == ';'))
                ++m_pos;
            if (m_pos >= m_text.size()) return;
            command(upper(m_text[m_pos++]));
        }
    }

  private:
    [[noreturn]] void fail() const { raise_error(error::illegal_argument, m_where); }

    void skip_blanks() {
        while (m_pos < m_text.size() && is_blank(m_text[m_pos])) ++m_pos;
    }

    // True when, after blanks, the next character is `c`; consumes it.
    bool take(char c) {
        // The blanks are consumed even when the character is not there; whatever reads next would
        // skip them too.
        skip_blanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A run of digits after blanks. Very long runs saturate, which keeps them
    // out of every range.
    std::optional<long> number() {
        skip_blanks();
        if (m_pos >= m_text.size() || m_text[m_pos] < '0' || m_text[m_pos] > '9')
            return std::nullopt;
        long value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // The value stops growing below 10,000,000, far above the largest limit in use, 255,
            // while the digits left over are still consumed.
            if (value < 1'000'000) value = value * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        return value;
    }

    long number_in(long low, long high) {
        const auto n = number();
        if (!n || *n < low || *n > high) fail();
        return *n;
    }

    // The time of a note of length n with the dots that follow it.
    std::uint32_t timed(long length) {
        std::uint32_t time = m_settings.whole_note / static_cast<std::uint32_t>(length);
        std::uint32_t addition = time;
        while (take('.')) {
            // Each dot adds half of what was added before it, in whole units: a quarter note at
            // tempo 120 takes 291 units, 436 with one dot and 508 with two.
            addition /= 2;
            time += addition;
        }
        return time;
    }

    // A length given with the note, else the default length.
    long length_or_default() {
        const auto n = number();
        if (!n) return m_settings.default_length;
        // Refusing 0 here also keeps the division in timed away from zero.
        if (*n < 1 || *n > 64) fail();
        return *n;
    }

    void queue_note(std::uint16_t divisor, std::uint32_t time) {
        std::uint32_t silent = 0;
        switch (m_settings.articulation) {
            case Articulation::Normal:
                silent = time / 8;
                break;
            case Articulation::Legato:
                silent = 0;
                break;
            case Articulation::Staccato:
                silent = time / 2;
                break;
        }
        // The sounding part is what the silent part leaves, so rounding loses nothing: 291 units
        // split into 255 and 36. At tempo 32 a whole note has 4369 units and dots never double it,
        // so a silent part of at most half fits 16 bits.
        m_queue(QueuedTone{divisor, time - silent, static_cast<std::uint16_t>(silent)});
    }

    void note(char letter) {
        static constexpr std::array<int, 7> semitones = {9, 11, 0, 2, 4, 5, 7};  // A to G
        int semitone = semitones[static_cast<std::size_t>(letter - 'A')];
        if (take('#') || take('+')) {
            // Together with the test for F and C below, this keeps the semitone within 0 to 11: a
            // sharp on B would give 12, a flat on C would give -1.
            if (letter == 'E' || letter == 'B') fail();
            ++semitone;
        } else if (take('-')) {
            if (letter == 'F' || letter == 'C') fail();
            --semitone;
        }
        const auto divisor =
            static_cast<std::uint16_t>(octave0_divisor(semitone) >> m_settings.octave);
        const long length = length_or_default();
        queue_note(divisor, timed(length));
    }

    void numbered_note() {
        const long n = number_in(0, 84);
        std::uint16_t divisor = silence_divisor;
        if (n > 0) {
            // Numbers count semitones from 1 and ignore the octave setting: 46 gives 45, which is
            // semitone 9 of octave 3, so 10847 >> 3 = 1355.
            divisor = static_cast<std::uint16_t>(octave0_divisor(static_cast<int>((n - 1) % 12)) >>
                                                 ((n - 1) / 12));
        }
        // A numbered note takes no length of its own, only dots on the default length.
        queue_note(divisor, timed(m_settings.default_length));
    }

    void mode() {
        if (m_pos >= m_text.size()) fail();
        // The letter must follow the M directly; a blank between them ends in the default case and
        // fails, though numbers and signs may come after blanks.
        switch (upper(m_text[m_pos++])) {
            case 'F':
                m_settings.mode = TuneMode::Foreground;
                break;
            case 'B':
                m_settings.mode = TuneMode::Background;
                break;
            case 'N':
                m_settings.articulation = Articulation::Normal;
                break;
            case 'L':
                m_settings.articulation = Articulation::Legato;
                break;
            case 'S':
                m_settings.articulation = Articulation::Staccato;
                break;
            default:
                fail();
        }
    }

    void command(char c) {
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
                note(c);
                break;
            case 'N':
                numbered_note();
                break;
            case 'P':
                queue_note(silence_divisor, timed(length_or_default()));
                break;
            case 'L':
                m_settings.default_length = static_cast<int>(number_in(1, 64));
                break;
            case 'O':
                m_settings.octave = static_cast<int>(number_in(0, 6));
                break;
            case '>':
                // At the top octave the step is ignored, whereas an O with 7 fails; the step down
                // stops at 0 likewise.
                if (m_settings.octave < 6) ++m_settings.octave;
                break;
            case '<':
                if (m_settings.octave > 0) --m_settings.octave;
                break;
            case 'T':
                m_settings.tempo = static_cast<int>(number_in(32, 255));
                // Tempo 255 gives 548, so even a 64th note keeps 8 units.
                m_settings.whole_note =
                    whole_note_base / static_cast<std::uint32_t>(m_settings.tempo);
                break;
            case 'M':
                mode();
                break;
            // "X" and "=" refer to stored values, which plain text cannot carry.
            default:
                fail();
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    // Refers to the caller's object, as the callback below does; the reader lives only within one
    // read_tune call.
    TuneSettings& m_settings;
    const std::function<void(const QueuedTone&)>& m_queue;
    std::source_location m_where;
};

}  // namespace

std::uint16_t octave0_divisor(int semitone) {
    // A semitone outside 0 to 11 throws std::out_of_range, a negative one too, as the cast makes
    // it huge.
    return note_table.at(static_cast<std::size_t>(semitone));
}

void read_tune(std::string_view text, TuneSettings& settings,
               const std::function<void(const QueuedTone&)>& queue, std::source_location where) {
    TuneReader(text, settings, queue, where).run();
}

}  // namespace tamborix
