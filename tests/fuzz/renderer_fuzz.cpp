// Random screen operations, decoded from the input bytes, presented through
// the renderer as the console does: after each, or a few at once. Every byte
// sent is checked, and the emulator fed with them must show exactly the model
// (midway and at the end); the hand-back must leave the cursor below the
// drawing (tests/fuzz/renderer_oracle.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/ecma48_terminal.h"
#include "console/renderer.h"
#include "console/terminfo.h"
#include "e2e/terminal_emulator.h"
#include "fuzz/renderer_oracle.h"

namespace tamborix {
namespace {

// The capabilities the inputs choose from; terminfo is read once.
const std::vector<TerminalCapabilities>& terminals() {
    static const std::vector<TerminalCapabilities> all = [] {
        std::vector<TerminalCapabilities> caps{
            ecma48_capabilities(), ecma48_capabilities(16, false), ecma48_capabilities(8, true)};
        for (const char* name : {"xterm-256color", "linux", "tmux-256color", "screen"}) {
            caps.push_back(read_terminfo(name));
        }
        return caps;
    }();
    return all;
}

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    int next(int modulo) { return empty() ? 0 : m_data[m_at++] % modulo; }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// A renderer that has taken the terminal over and drawn the cleared screen,
// and the bytes it sent for that: the same for every input with this
// terminal and height, so made and checked once.
struct Prepared {
    Renderer renderer;
    std::string sent;
};

const Prepared& prepared(std::size_t terminal, int terminal_rows) {
    static std::map<std::pair<std::size_t, int>, Prepared> made;
    const auto key = std::pair(terminal, terminal_rows);
    if (const auto found = made.find(key); found != made.end()) return found->second;
    Prepared fresh{Renderer(terminals()[terminal], terminal_rows), {}};
    TextScreen screen;
    auto send = [&](const std::string& bytes) {
        fuzz::check_stream(bytes);
        fresh.sent += bytes;
    };
    send(fresh.renderer.begin());
    screen.clear_screen();
    send(fresh.renderer.render(screen, screen.take_changes(), CursorVisibility::Hidden));
    e2e::TerminalEmulator emulator(terminal_rows, TextScreen::columns);
    emulator.feed(fresh.sent);
    fuzz::check_shows_model(emulator, screen, fresh.renderer.blink_drawing(), 0);
    return made.emplace(key, std::move(fresh)).first->second;
}

}  // namespace
}  // namespace tamborix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamborix;
    using fuzz::check_shows_model;
    using fuzz::check_stream;
    // Short runs: a fault shows within a few operations, and many short runs
    // find more than a few long ones.
    constexpr std::size_t max_steps = 24;
    constexpr std::size_t steps_between_checks = 12;
    Input in(data, size);
    const int terminal_rows = 25 + in.next(3) * 5;
    const auto terminal = static_cast<std::size_t>(in.next(static_cast<int>(terminals().size())));
    const Prepared& start = prepared(terminal, terminal_rows);
    Renderer renderer = start.renderer;
    TextScreen screen;
    screen.clear_screen();
    screen.take_changes();
    e2e::TerminalEmulator emulator(terminal_rows, TextScreen::columns);
    emulator.feed(start.sent);
    auto send = [&](const std::string& bytes) {
        check_stream(bytes);
        emulator.feed(bytes);
    };

    std::size_t unpresented = 0;
    std::size_t next_check = steps_between_checks;
    for (std::size_t step = 0; step < max_steps && !in.empty(); ++step) {
        CursorVisibility cursor = CursorVisibility::Hidden;
        // Out-of-range arguments are the model's own business; only valid ones here.
        switch (in.next(11)) {
            case 0:
                screen.move_cursor(1 + in.next(25), 1 + in.next(80));
                break;
            case 1:
                screen.set_colour(in.next(32), in.next(16), std::nullopt);
                break;
            case 2:
                screen.set_colour(in.next(32), std::nullopt, std::nullopt);
                break;
            case 3: {
                std::string text(static_cast<std::size_t>(in.next(100)), ' ');
                for (char& c : text) c = static_cast<char>(in.next(256));
                screen.print_text(BasicString(text));
                break;
            }
            case 4: {
                std::string text(static_cast<std::size_t>(in.next(4)), ' ');
                for (char& c : text) c = static_cast<char>(in.next(256));
                screen.write_chars(text);
                break;
            }
            case 5:
                screen.end_line();
                break;
            case 6:
                screen.next_zone();
                break;
            case 7:
                screen.step_back();
                break;
            case 8:
                cursor = CursorVisibility::Shown;
                renderer.set_blink_drawing(in.next(2) == 0 ? BlinkDrawing::Shown
                                                           : BlinkDrawing::Hidden);
                break;
            case 9:
                // The next few operations are presented at once, as when
                // more input was waiting: scrolls of several rows, changes
                // over changes.
                unpresented = 2 + static_cast<std::size_t>(in.next(8));
                break;
            default:
                if (in.next(8) == 0) screen.clear_screen();
                if (in.next(16) == 0) {
                    send(renderer.notice("too small", 1 + in.next(80)));
                    screen.mark_all_changed();
                }
                break;
        }
        if (unpresented > 0) {
            --unpresented;
            continue;
        }
        send(renderer.render(screen, screen.take_changes(), cursor));
        if (step + 1 >= next_check && step + 1 < max_steps) {
            check_shows_model(emulator, screen, renderer.blink_drawing(), step);
            next_check = step + 1 + steps_between_checks;
        }
    }
    renderer.set_blink_drawing(BlinkDrawing::TerminalBlink);
    send(renderer.render(screen, screen.take_changes(), CursorVisibility::Hidden));
    check_shows_model(emulator, screen, BlinkDrawing::TerminalBlink, max_steps);
    send(renderer.finish(screen));
    fuzz::check_handed_back(emulator, screen);
    return 0;
}
