// The console on the process's terminal: the text screen model, presented
// through the renderer after every operation (or once for a picture of
// several) and at every change of the blink phase, and the keys read from
// the terminal into the decoder, with the moment they arrived, at every
// poll, check point and wait.
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/line_entry.h"
#include "console/renderer.h"
#include "console/terminfo.h"
#include "console/tty.h"
#include "runtime/clock.h"
#include "runtime/cp437.h"
#include "runtime/locale_codeset.h"
#include "runtime/program_end.h"
#include "runtime/termination.h"

namespace tamborix {

namespace {

constexpr std::string_view too_small_notice = "Please enlarge the window to 80x25.";
// About the rate of the PC's text mode: two changes a second.
constexpr ClockTime blink_interval = std::chrono::milliseconds(500);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG).
bool locale_is_utf8() {
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return false;
    const std::string_view codeset = ::nl_langinfo_l(CODESET, locale);
    const bool utf8 = is_utf8_codeset(codeset);
    ::freelocale(locale);
    return utf8;
}

// Both scans run at presents: through every cell without a bounds check each.
bool holds_blinking_text(const TextScreen& screen) {
    for (const auto& row : screen.cells()) {
        for (const ScreenCell& cell : row) {
            if (cell.attribute.blink && glyph_of(cell.code) != " ") return true;
        }
    }
    return false;
}

// Printable ASCII shows the same whether glyphs go out as UTF-8 or not.
bool only_printable_ascii(const TextScreen& screen) {
    for (const auto& row : screen.cells()) {
        for (const ScreenCell& cell : row) {
            if (cell.code < 32 || cell.code > 126) return false;
        }
    }
    return true;
}

bool large_enough(const WindowSize& size) {
    return size.rows >= TextScreen::rows && size.columns >= TextScreen::columns;
}

class TerminalConsole final : public Console {
  public:
    TerminalConsole(const TerminalDescription& terminal, WindowSize size, int input_fd,
                    int output_fd)
        : m_renderer(terminal.output, size.rows),
          m_decoder(terminal.keys),
          m_tty(input_fd, output_fd) {
        // The model starts as blanks, but the terminal keeps what it shows
        // until the program draws.
        m_screen.take_changes();
        m_tty.write_all(m_renderer.begin());
        m_tty.set_fault_hand_back(m_renderer.fault_hand_back());
    }

    ~TerminalConsole() override { restore(); }

    void clear_screen() override {
        m_screen.clear_screen();
        present_unless_held();
    }

    void set_colour(std::optional<long> foreground, std::optional<long> background,
                    std::optional<long> border, Where where) override {
        m_screen.set_colour(foreground, background, border, where);
        present_unless_held();
    }

    void move_cursor(long row, long column, Where where) override {
        m_screen.move_cursor(row, column, where);
        present_unless_held();
    }

    void write_chars(std::string_view bytes) override {
        m_screen.write_chars(bytes);
        present_unless_held();
    }

    void print_text(const BasicString& text) override {
        check_break();
        m_screen.print_text(text);
        present_unless_held();
    }

    void print_number(float value) override {
        check_break();
        m_screen.print_number(value);
        present_unless_held();
    }

    void next_zone() override {
        m_screen.next_zone();
        present_unless_held();
    }

    void end_line() override {
        m_screen.end_line();
        present_unless_held();
    }

    BasicString poll_key() override {
        read_input();
        const auto key = m_decoder.next(m_clock.now());
        if (!key) return BasicString();
        // A waiting key makes this a check point; a break discards it too.
        act_on_break();
        if (key->kind == KeyEvent::Kind::Extended) {
            const char bytes[2] = {0, static_cast<char>(key->code)};
            return BasicString(std::string_view(bytes, 2));
        }
        const char byte = static_cast<char>(key->code);
        return BasicString(std::string_view(&byte, 1));
    }

    BasicString enter_line(const std::optional<BasicString>& prompt, LineEnd line_end) override {
        LineEntry entry(m_screen, prompt);
        struct CursorShown {
            CursorVisibility& cursor;
            explicit CursorShown(CursorVisibility& c) : cursor(c) {
                cursor = CursorVisibility::Shown;
            }
            ~CursorShown() { cursor = CursorVisibility::Hidden; }
        };
        {
            CursorShown shown(m_cursor);
            present();
            for (;;) {
                // Keys already read are taken without asking the terminal
                // again, so a paste costs no read a key; it is read, and a
                // break it holds acted on, once they are used up.
                if (m_break_requested || !m_decoder.key_waiting(m_clock.now())) check_break();
                const auto key = m_decoder.next(m_clock.now());
                if (!key) {
                    block(std::nullopt);
                    continue;
                }
                if (entry.feed(*key)) break;
                // Keys typed ahead or pasted are taken all before one picture.
                if (!m_decoder.key_waiting(m_clock.now())) present();
            }
        }
        if (line_end == LineEnd::NewRow) m_screen.end_line();
        present();
        return entry.result();
    }

    void wait_for_input() override {
        read_input();
        if (m_decoder.key_waiting(m_clock.now())) return;
        block(std::nullopt);
    }

    void idle_until(Clock& clock, ClockTime until) override {
        read_input();
        present();
        block(m_clock.now() + (until - clock.now()));
    }

    void check_break() override {
        read_input();
        act_on_break();
    }

    void restore() noexcept override {
        if (!m_held) return;
        m_held = false;
        try {
            std::string bytes;
            m_renderer.set_blink_drawing(BlinkDrawing::TerminalBlink);
            if (!m_too_small) {
                read_locale_when_needed();
                bytes =
                    m_renderer.render(m_screen, m_screen.take_changes(), CursorVisibility::Hidden);
            }
            bytes += m_renderer.finish(m_screen);
            m_tty.try_write_all(bytes);
        } catch (...) {
            // Handing back goes on whatever the picture costs.
        }
        m_tty.restore();
    }

    void hold_presents() override { ++m_holds; }

    void let_go_presents(bool present) override {
        if (m_holds > 0) --m_holds;
        if (m_holds == 0 && present) this->present();
    }

  private:
    void present_unless_held() {
        if (m_holds == 0) present();
    }

    void present() {
        take_events();
        const ScreenChanges changes = m_screen.take_changes();
        if (m_too_small) return;
        const ClockTime now = m_clock.now();
        // Blinking text that appears on a screen without any starts shown.
        const bool blinking = changes.any() ? holds_blinking_text(m_screen) : m_blinking;
        if (blinking && !m_blinking) m_blink_start = now;
        m_blinking = blinking;
        m_renderer.set_blink_drawing(blink_phase(now));
        read_locale_when_needed();
        const std::string bytes = m_renderer.render(m_screen, changes, m_cursor);
        if (!bytes.empty()) m_tty.write_all(bytes);
    }

    // Whether glyphs go out as UTF-8 is the locale's; reading it costs the
    // start, so it is read once the screen first holds more than printable
    // ASCII (the title screen does not).
    void read_locale_when_needed() {
        if (m_locale_read || only_printable_ascii(m_screen)) return;
        m_renderer.set_utf8(locale_is_utf8());
        m_locale_read = true;
    }

    // A stop hands the terminal back as an end does and takes it again once
    // continued; then, as after a resize, everything is drawn again. True
    // when something must be drawn.
    bool take_events() {
        const TtyEvents events = m_tty.take_events();
        if (events.stop) {
            m_tty.try_write_all(m_renderer.finish(m_screen));
            m_tty.stop();
        }
        if (events.stop || events.resumed) {
            m_tty.take_raw_mode_again();
            m_tty.write_all(m_renderer.begin());
            m_renderer.forget();
            m_screen.mark_all_changed();
        }
        if (events.resized) resized();
        return events.stop || events.resumed || events.resized;
    }

    // Terminals reflow or clear on a resize, so everything is drawn again.
    void resized() {
        const auto size = m_tty.window_size();
        if (!size) return;
        m_renderer.set_terminal_rows(size->rows);
        if (!large_enough(*size)) {
            m_too_small = true;
            m_tty.write_all(m_renderer.notice(too_small_notice, size->columns));
            return;
        }
        m_too_small = false;
        m_renderer.forget();
        m_screen.mark_all_changed();
    }

    // Everything waiting on the terminal goes into the decoder with the
    // moment it was read; the break key becomes the request.
    void read_input() {
        throw_if_termination_requested();
        if (take_events()) present();
        const std::string bytes = m_tty.read_available();
        if (bytes.empty()) return;
        m_decoder.feed(bytes, m_clock.now());
        // Only new input holds a new break: keys waiting were looked at.
        if (m_decoder.take_break()) m_break_requested = true;
    }

    void act_on_break() {
        if (!m_break_requested) return;
        m_break_requested = false;
        m_decoder.discard_keys();
        throw ProgramEnd();
    }

    // Blinking text is shown in the first half of each blink period since
    // it appeared, hidden in the second.
    BlinkDrawing blink_phase(ClockTime now) const {
        const auto changes = (now - m_blink_start) / blink_interval;
        return changes % 2 == 0 ? BlinkDrawing::Shown : BlinkDrawing::Hidden;
    }

    // The next change of the blink phase, if anything on the screen blinks.
    std::optional<ClockTime> next_blink_change(ClockTime now) const {
        if (!m_blinking) return std::nullopt;
        return m_blink_start + ((now - m_blink_start) / blink_interval + 1) * blink_interval;
    }

    // Waits for input until the time (none: as long as it takes), waking to
    // settle a lone Escape and to blink; then reads and presents.
    void block(std::optional<ClockTime> until) {
        // What a held picture has drawn so far is shown before the wait.
        if (m_holds > 0) present();
        const ClockTime now = m_clock.now();
        for (const auto deadline : {m_decoder.deadline(), next_blink_change(now)}) {
            if (deadline && (!until || *deadline < *until)) until = deadline;
        }
        std::optional<std::chrono::nanoseconds> timeout;
        if (until) timeout = std::max(*until - now, ClockTime::zero());
        m_tty.wait(timeout);
        read_input();
        present();
    }

    TextScreen m_screen;
    Renderer m_renderer;
    KeyDecoder m_decoder;
    Tty m_tty;
    MonotonicClock m_clock;
    bool m_blinking = false;  // blinking text on the screen as last presented
    ClockTime m_blink_start{};
    bool m_break_requested = false;
    bool m_too_small = false;
    bool m_locale_read = false;
    CursorVisibility m_cursor = CursorVisibility::Hidden;
    int m_holds = 0;  // of presents, by pictures being drawn
    bool m_held = true;
};

}  // namespace

std::unique_ptr<Console> open_terminal_console() {
    if (!::isatty(STDIN_FILENO)) throw ConsoleUnavailable("the standard input is not a terminal");
    if (!::isatty(STDOUT_FILENO)) {
        throw ConsoleUnavailable("the standard output is not a terminal");
    }
    const auto size = window_size_of(STDOUT_FILENO);
    if (!size) throw ConsoleUnavailable("the terminal does not report its size; 80x25 is needed");
    if (!large_enough(*size)) {
        throw ConsoleUnavailable("the terminal is " + std::to_string(size->columns) + "x" +
                                 std::to_string(size->rows) + ", smaller than the 80x25 needed");
    }
    return std::make_unique<TerminalConsole>(read_terminal_description(), *size, STDIN_FILENO,
                                             STDOUT_FILENO);
}

}  // namespace tamborix
