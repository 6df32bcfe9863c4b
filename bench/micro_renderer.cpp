// The renderer's diff on the screens that matter most: one step of the idle
// count-up (a few cells change, the terminal's picture is known), a full
// redraw (the picture is unknown, as after a resize) and the start's first
// picture (cleared screen and title on an unknown terminal). Rendering
// follows every screen operation, as the console does. Counter `bytes`:
// what one step or one picture sends.
#include <benchmark/benchmark.h>

#include <string>

#include "console/renderer.h"
#include "console/terminfo.h"
#include "console/text_screen.h"

namespace tamborix::bench {
namespace {

constexpr int listed = 12;
constexpr long closing_row = 6 + listed;
constexpr long count_row = closing_row + 5;

// Renders the changes so far, like the console after each operation.
class Presenter {
  public:
    Presenter() : m_renderer(read_terminfo("xterm-256color")) {}
    TextScreen& screen() { return m_screen; }
    Renderer& renderer() { return m_renderer; }
    std::size_t present() {
        const std::string bytes =
            m_renderer.render(m_screen, m_screen.take_changes(), CursorVisibility::Hidden);
        benchmark::DoNotOptimize(bytes.data());
        return bytes.size();
    }

  private:
    TextScreen m_screen;
    Renderer m_renderer;
};

// The listing of twelve records with its menu line, as the program leaves it.
void draw_listing(Presenter& p) {
    TextScreen& s = p.screen();
    s.clear_screen();
    s.set_colour(15, 0, 0);
    s.print_text("SPECIAL DATE ANNOUNCEMENT ON FOLLOWING PERSON(S):");
    s.end_line();
    s.move_cursor(2, 1);
    s.print_text(repeat_char(1, 201));
    s.print_text(repeat_char(77, 205));
    s.print_text(repeat_char(1, 187));
    s.move_cursor(3, 1);
    s.print_text(repeat_char(1, 186));
    s.move_cursor(3, 8);
    s.print_text("NAME");
    s.move_cursor(3, 32);
    s.print_text("DATE");
    s.move_cursor(3, 62);
    s.print_text("OCCASION");
    s.move_cursor(3, 79);
    s.print_text(repeat_char(1, 186));
    s.move_cursor(4, 1);
    s.print_text(repeat_char(1, 200));
    s.print_text(repeat_char(77, 205));
    s.print_text(repeat_char(1, 188));
    for (int i = 0; i < listed; ++i) {
        const BasicString name(std::string("NAME ") + std::to_string(i));
        s.move_cursor(6 + i, 4);
        s.print_text(name);
        s.print_text(repeat_char(32 - static_cast<long>(name.size()), 196));
        s.move_cursor(6 + i, 32);
        s.print_text("03/14");
        s.print_text(repeat_char(25, 196));
        s.move_cursor(6 + i, 62);
        s.print_text("BIRTHDAY");
    }
    s.move_cursor(closing_row, 26);
    s.set_colour(31, {}, {});
    s.print_text("***END OF DATA***");
    s.set_colour(15, {}, {});
    s.move_cursor(closing_row + 2, 1);
    s.print_text("ESCape to DOS        (S)earch another month       (U)pdate names/occasions");
    p.present();
}

// The operations of one idle step, each presented.
std::size_t count_up_step(Presenter& p, float count) {
    TextScreen& s = p.screen();
    std::size_t bytes = 0;
    s.move_cursor(count_row, 20);
    bytes += p.present();
    s.set_colour(4, {}, {});
    bytes += p.present();
    s.print_text("COUNT-UP TO 200 IN PROGRESS---->");
    bytes += p.present();
    s.end_line();
    bytes += p.present();
    s.set_colour(15, {}, {});
    bytes += p.present();
    s.move_cursor(count_row, 56);
    bytes += p.present();
    s.print_number(count);
    bytes += p.present();
    s.end_line();
    bytes += p.present();
    return bytes;
}

void render_count_up_step(benchmark::State& state) {
    Presenter p;
    draw_listing(p);
    count_up_step(p, 1);
    float count = 1;
    std::size_t bytes = 0;
    for (auto _ : state) {
        count = count >= 200 ? 1 : count + 1;
        bytes += count_up_step(p, count);
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(render_count_up_step);

void render_full_redraw(benchmark::State& state) {
    Presenter p;
    draw_listing(p);
    count_up_step(p, 42);
    std::size_t bytes = 0;
    for (auto _ : state) {
        p.renderer().forget();
        p.screen().mark_all_changed();
        bytes += p.present();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(render_full_redraw);

// The program's first picture: the cleared screen and the blinking title,
// on a terminal whose picture is unknown.
void render_first_picture(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Presenter p;
        state.ResumeTiming();
        p.renderer().begin();
        TextScreen& s = p.screen();
        s.clear_screen();
        s.set_colour(31, 0, 0);
        s.move_cursor(2, 30);
        s.print_text("TAMBORIX");
        s.end_line();
        s.end_line();
        bytes += p.present();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(render_first_picture);

}  // namespace
}  // namespace tamborix::bench

BENCHMARK_MAIN();
