// Time from the launch to the title on the screen, against a program that
// only takes the terminal over, shows the same title and exits. Runs
// alternate so that both meet the same machine.
#include "figures.h"
#include "program_session.h"
#include "sound_capture.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

using std::chrono::steady_clock;

// Odd, like the 7 of a short measurement, so that the sorted times have a middle one.
constexpr int runs = 21;

// Returns the time to the title only; how the program ends comes after the clock is read. Either
// way of ending is waited for or forced here, so that runs follow one another.
double time_to_title(const std::string& program, const fs::path& directory,
                     const Environment& environment, bool ends_by_itself) {
    // Started before the launch, so creating the process counts, in the baseline as much as in the
    // program.
    const SteadyTime start = steady_clock::now();
    auto session = launch(program, directory, environment);
    if (!session->wait_for_text(2, "TAMBORIX", std::chrono::seconds(10)))
        throw FigureFailure("no title from " + program);
    const double seconds = seconds_between(start, steady_clock::now());
    if (ends_by_itself)
        session->wait_for_exit(std::chrono::seconds(10));
    else
        terminate(*session);
    return seconds;
}

}  // namespace

void measure_start_figures(const Settings& settings, FigureTable& table) {
    const fs::path directory = sized_occasion_directory(settings, settings.sizes.front());
    const fs::path config = write_capture_config(settings.out);
    std::vector<double> program, with_sound, baseline;
    const int count = settings.repetitions > 1 ? runs : 7;
    for (int i = 0; i < count; ++i) {
        // One run of each kind per round, so the same index in the three vectors means
        // neighbouring runs, which median_difference relies on for its pairs.
        baseline.push_back(time_to_title(settings.title_only, directory, {}, true));
        program.push_back(time_to_title(settings.program, directory, {}, false));
        with_sound.push_back(time_to_title(settings.program, directory,
                                           {{"ALSA_CONFIG_PATH", config.string()}}, false));
    }
    const double base = median(baseline);
    const auto row = [&](const std::string& label, const std::vector<double>& measured) {
        // In seconds, so the limit of 0.001 is 1 ms: 0.0004 is shown as 0.40 ms and passes, as
        // does a negative difference. It need not equal the difference of the two medians in the
        // row.
        const double extra = median_difference(measured, baseline);
        table.add({"start to the title, " + label, format_seconds(median(measured)),
                   "terminal only " + format_seconds(base), format_signed(extra * 1e3, 2) + " ms",
                   "within +1 ms", extra <= 0.001});
    };
    row("no sound device", program);
    row("sound to a capture file", with_sound);
    table.note("Start: from the launch on a pseudo-terminal to the title on row 2; the median of " +
               std::to_string(count) + " differences of alternating runs.");
}

}  // namespace tamborix::bench
