// CPU while the program waits: at the occasion entry screen for a key, and
// at the main menu during the count-up, whose closing line blinks; each once
// without a sound device and once with one (a capture file), whose writer
// keeps running. All copies wait side by side over the same seconds.
#include <thread>

#include "figures.h"
#include "process_usage.h"
#include "program_session.h"
#include "sound_capture.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

using std::chrono::steady_clock;

struct Waiting {
    std::string label;
    std::string target;
    std::unique_ptr<e2e::TerminalSession> session;
    double on_cpu = 0;  // at the start of the wait
    double ticks = 0;
};

void to_entry_screen(e2e::TerminalSession& session) {
    if (!wait_for_text_anywhere(session, menu_line)) throw FigureFailure("no menu");
    session.send("u");
    if (!session.wait_for_text(6, "(A)dd name", long_wait)) throw FigureFailure("no entry screen");
}

void to_count_up(e2e::TerminalSession& session) {
    if (!wait_for_text_anywhere(session, "COUNT-UP TO 200 IN PROGRESS"))
        throw FigureFailure("no count-up at the main menu");
}

}  // namespace

void measure_idle_figures(const Settings& settings, FigureTable& table) {
    const fs::path directory = sized_occasion_directory(settings, settings.sizes.front());
    const fs::path config = write_capture_config(settings.out);

    const Environment capture = {{"ALSA_CONFIG_PATH", config.string()}};
    std::vector<Waiting> copies;
    for (const char* where : {"the entry screen", "the main menu's count-up"}) {
        copies.push_back({"no sound device", where, launch(settings.program, directory), 0, 0});
        copies.push_back(
            {"sound to a capture file", where, launch(settings.program, directory, capture), 0, 0});
    }
    for (auto& copy : copies) {
        if (copy.target == "the entry screen")
            to_entry_screen(*copy.session);
        else
            to_count_up(*copy.session);
    }
    // Let the screen settle: the reset has cut the beeps, nothing is queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const SteadyTime start = steady_clock::now();
    for (auto& copy : copies) {
        copy.on_cpu = on_cpu_seconds(copy.session->pid()).value_or(0);
        copy.ticks = cpu_seconds(copy.session->pid()).value_or(0);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.idle_seconds));
    for (auto& copy : copies) {
        const double wall = seconds_between(start, steady_clock::now());
        const double on_cpu = on_cpu_seconds(copy.session->pid()).value_or(0) - copy.on_cpu;
        const double ticks = cpu_seconds(copy.session->pid()).value_or(0) - copy.ticks;
        const double share = on_cpu / wall * 100;
        table.add({"CPU at " + copy.target + ", " + format_fixed(settings.idle_seconds, 0) +
                       " s, " + copy.label,
                   format_fixed(share, 3) + "% of a core", "none", "-", "under 0.5% of a core",
                   share < 0.5});
        table.note("CPU at " + copy.target + ", " + copy.label + ": " +
                   format_fixed(on_cpu * 1e3, 2) +
                   " ms on a CPU over all threads (schedstat); utime+stime " +
                   format_fixed(ticks * 1e3, 0) + " ms.");
        terminate(*copy.session);
    }
}

}  // namespace tamborix::bench
