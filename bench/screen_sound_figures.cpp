// One run of the program with its sound captured to a file: a listing of
// twelve records of this month, the first dated today, then the idle
// count-up to its end. The recorded terminal output gives the bytes of the
// listing and of each count-up step; the recorded samples give the tune and
// the count-up's length on the tone clock.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "figures.h"
#include "program_session.h"
#include "screen_replay.h"
#include "sound_capture.h"
#include "wav_analysis.h"

namespace tamborix::bench {

namespace fs = std::filesystem;

namespace {

// The rows written by write_listing_file, and the factor for the tone time due in
// add_sound_figures; the two must agree, so both take it from here.
constexpr int listed_records = 12;
constexpr int count_up_steps = 200;
// One-based screen column of the blank before the count; shows_count takes 1 off to index the
// row's text.
constexpr int count_column = 56;

std::tm today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string two_digits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Twelve records of this month; only the first is dated today.
void write_listing_file(const fs::path& file) {
    // Read once, so that all twelve rows share one date even if midnight passes while they are
    // written.
    const std::tm now = today();
    const int month = now.tm_mon + 1;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < listed_records; ++i) {
        // The other days wrap within 1 to 28, which every month has. On the 20th, record 9 gets
        // (19 + 9) % 28 + 1 = 1. The offset stays below 28, so none of them falls on today; on the
        // 31st they run from 4 to 14.
        const int day = i == 0 ? now.tm_mday : (now.tm_mday - 1 + i) % 28 + 1;
        out << "\"NAME " << i << "\",\"" << two_digits(month) << '/' << two_digits(day) << "\",\""
            << (i == 0 ? "BIRTHDAY" : "NONE") << "\"\r\n";
    }
}

// A printed number: a blank for the sign, the digits, a blank.
std::string count_text(int count) {
    char text[16];
    std::snprintf(text, sizeof text, " %d ", count);
    return text;
}

// The blanks on both sides make the match one of the whole number: " 20 " is not found while " 200
// " is shown.
bool shows_count(const e2e::TerminalEmulator& screen, int row, int count) {
    const std::string wanted = count_text(count);
    return screen.row_codes(row).compare(count_column - 1, wanted.size(), wanted) == 0;
}

// Small means keep one decimal, as in 41.5 bytes; from 100 up the fraction is dropped.
std::string bytes_text(double bytes) {
    return format_fixed(bytes, bytes < 100 ? 1 : 0) + " bytes";
}

// One replay is carried forward through the title, the menu line and each count, so the offset
// where one span ends is where the next begins. The waits must therefore stay in the order in
// which the program draws.
void add_screen_figures(const std::string& output, int menu_row, int last_count,
                        FigureTable& table) {
    ScreenReplay replay(output);
    if (!replay.advance_until(
            [](const auto& s) { return s.row_codes(2).find("TAMBORIX") != std::string::npos; }))
        throw FigureFailure("the title is not in the output");
    // Taken once the whole title is visible, so the terminal setup and the title's own bytes stay
    // out of the listing's figure.
    const std::size_t title_at = replay.offset();
    const ScreenPicture title = replay.picture();
    if (!replay.advance_until([&](const auto& s) {
            return s.row_codes(menu_row).find(menu_line) != std::string::npos;
        }))
        throw FigureFailure("the menu line is not in the output");
    const std::size_t menu_at = replay.offset();
    ScreenPicture previous = replay.picture();
    // Only the two end pictures are compared; bytes spent on a cell that was drawn and then
    // changed again count as sent but not as needed.
    const PictureChange listing = picture_change(title, previous);
    table.add({"bytes of the start-screen listing, 12 records",
               bytes_text(static_cast<double>(menu_at - title_at)),
               bytes_text(static_cast<double>(listing.glyph_bytes)) + " (" +
                   std::to_string(listing.cells) + " cells changed)",
               format_ratio(static_cast<double>(menu_at - title_at) /
                            static_cast<double>(listing.glyph_bytes)),
               "within 2x of the changed cells", menu_at - title_at <= 2 * listing.glyph_bytes});

    // Step n ends where the screen first shows the count n.
    const int count_row = menu_row + 3;
    std::size_t previous_at = menu_at;
    // The first step is kept apart from the sums because it also draws the line around the count
    // and would raise the mean.
    std::size_t step_bytes = 0, changed_bytes = 0, first_step = 0;
    double worst = 0;
    int steps = 0;
    for (int count = 1; count <= last_count; ++count) {
        // A count that never appears ends the loop, and the figures then cover the steps found up
        // to there.
        if (!replay.advance_until([&](const auto& s) { return shows_count(s, count_row, count); }))
            break;
        const ScreenPicture now = replay.picture();
        const std::size_t sent = replay.offset() - previous_at;
        const PictureChange change = picture_change(previous, now);
        if (count == 1) {
            first_step = sent;
        } else {
            step_bytes += sent;
            changed_bytes += change.glyph_bytes;
            worst = std::max(worst,
                             static_cast<double>(sent) / static_cast<double>(change.glyph_bytes));
            ++steps;
        }
        previous = now;
        previous_at = replay.offset();
    }
    // Also guards the divisions by steps below; an output that shows only the count 1 ends here.
    if (steps == 0) throw FigureFailure("no count-up step in the output");
    // The label follows the steps really measured: 200 counts leave 199 after the first, giving
    // "steps 2-200", and a quick run to 40 gives "steps 2-40".
    table.add({"bytes of one count-up step (steps 2-" + std::to_string(steps + 1) + ", mean)",
               bytes_text(static_cast<double>(step_bytes) / steps),
               bytes_text(static_cast<double>(changed_bytes) / steps) + " of changed cells",
               format_ratio(static_cast<double>(step_bytes) / static_cast<double>(changed_bytes)),
               "within 2x of the changed cells", step_bytes <= 2 * changed_bytes});
    table.note(
        "Screen bytes: the program's output replayed a byte at a time into a terminal "
        "emulator; a step's bytes run from the screen first showing one count to it first "
        "showing the next. Worst single step " +
        format_ratio(worst) +
        "; the first step, "
        "which draws the count-up line, sent " +
        std::to_string(first_step) + " bytes.");
}

// The tune's six notes: start (from the first note) and sounding time, in units.
constexpr std::array<double, 6> note_starts = {0, 194, 388, 776, 1164, 1552};
// Each note sounds for seven eighths of its slot, rounded: 194 x 7/8 = 169.75 gives 170, and 776 x
// 7/8 gives 679. The rest of the slot is silence, which is what separates the notes in the
// recording.
constexpr std::array<double, 6> note_soundings = {170, 170, 340, 340, 340, 679};
// The last note starts at 1552 and its slot is 776 long, so the tune ends at 2328.
constexpr double tune_units = 2328;
constexpr double record_tone_units = 64;  // 2000 Hz then 1000 Hz, a tick each
// 12800 units, about 22 seconds at 2048 / 1193182 s each.
constexpr double count_up_units = count_up_steps * 64.0;

// Measures by position among the sounding runs: tones 0 to 5 are the tune's notes, and tone 6 is
// everything after it in one piece. Silence inserted anywhere before tone 6 would show up as a
// late start.
void add_sound_figures(const fs::path& wav, bool full_count_up, FigureTable& table) {
    std::string why;
    const auto recording = read_wav(wav.string(), why);
    if (!recording) throw FigureFailure("the captured sound: " + why);
    // Rests are dropped, but their lengths still count, as each tone keeps its start in the whole
    // recording.
    std::vector<SampleRun> tones;
    for (const SampleRun& run : sample_runs(*recording))
        if (run.sounding) tones.push_back(run);
    // tones[6] is read below, both as the end of the tune and as the stretch that holds the
    // count-up.
    if (tones.size() < 7) throw FigureFailure("the captured sound has fewer than seven tones");

    // The tune ends where the tone after its last rest begins.
    const double tune = recording->units(static_cast<double>(tones[6].start - tones[0].start));
    double worst_note = 0;
    for (std::size_t k = 0; k < note_starts.size(); ++k) {
        const double start = recording->units(static_cast<double>(tones[k].start - tones[0].start));
        const double sounding = recording->units(static_cast<double>(tones[k].length));
        // Starts are taken from the first note, so silence at the head of the recording does not
        // count as an error. The larger of the start and the length error of any note is kept.
        worst_note = std::max(
            {worst_note, std::abs(start - note_starts[k]), std::abs(sounding - note_soundings[k])});
    }
    table.add({"tone clock: the start screen's tune", format_fixed(tune, 2) + " units",
               format_fixed(tune_units, 0) + " units",
               format_signed(tune - tune_units, 2) + " units", "within 1 unit, no drift",
               std::abs(tune - tune_units) <= 1 && worst_note <= 1});
    table.note(
        "Tune: from the first note's first sample to the first sample after the last rest; "
        "every note's start and sounding time is within " +
        format_fixed(worst_note, 2) + " units of its place.");

    // A quick run is terminated during the count-up, so the end of its last tone says nothing
    // about the length of 200 steps. The tune's row is already in the table by then.
    if (!full_count_up) {
        table.note("The count-up's 200 steps were not run (--quick).");
        return;
    }
    // After the tune one tone runs on: the records' tones, then the
    // count-up's beeps, back to back.
    const SampleRun& rest = tones[6];
    // 1193182 / 1193 is about 1000 Hz, the second tone of a record, and 1193182 / 477 about 2501
    // Hz, the beep. The last change from one to the other is the start of the count-up.
    const auto change = pitch_change(*recording, rest.start, rest.end(),
                                     recording->half_period(1193), recording->half_period(477));
    if (!change) throw FigureFailure("the record tones are not in the captured sound");
    const double records = recording->units(*change - static_cast<double>(rest.start));
    const double count_up = recording->units(static_cast<double>(rest.end()) - *change);
    table.add({"tone clock: the count-up's 200 steps", format_fixed(count_up, 2) + " units",
               format_fixed(count_up_units, 0) + " units (200 x 64)",
               format_signed(count_up - count_up_units, 2) + " units", "within 1 unit, no drift",
               std::abs(count_up - count_up_units) <= 1});
    table.note(
        "Count-up: from the change to 2500 Hz after the last record tone to the end of the "
        "last beep; the 12 records' tones before it took " +
        format_fixed(records, 2) + " units (" +
        format_fixed(listed_records * record_tone_units, 0) +
        " due). Any drift of a step adds up 200 times in the total.");
}

}  // namespace

// The program has ended before either figure is worked out, so the whole output and the whole
// capture are there to be read.
void measure_screen_and_sound_figures(const Settings& settings, FigureTable& table) {
    const fs::path directory = settings.out / "listing-12";
    fs::create_directories(directory);
    // Must be in place before the launch, as the program lists the file it finds in its directory.
    write_listing_file(directory / "TAMBORIX");
    const fs::path config = write_capture_config(directory);
    const fs::path wav = directory / "tones.wav";
    // A capture left by an earlier run would otherwise be measured if this run wrote none; with it
    // gone, read_wav reports that it cannot open the file.
    fs::remove(wav);

    auto session = launch(settings.program, directory,
                          {{"ALSA_CONFIG_PATH", config.string()}, {"TONE_CAPTURE", wav.string()}});
    const auto menu_row = wait_for_text_anywhere(*session, menu_line);
    if (!menu_row) throw FigureFailure("no menu after the listing of 12 records");
    // The same three rows below the menu that add_screen_figures uses; the two must change
    // together.
    const int count_row = *menu_row + 3;
    const int last_count = settings.full_count_up ? count_up_steps : 40;
    // The full count-up is due in about 22 seconds, so the limit leaves room for a slow machine.
    if (!session->wait_until(
            [&](const auto& s) { return shows_count(s.screen(), count_row, last_count); },
            std::chrono::seconds(60)))
        throw FigureFailure("the count-up did not reach " + std::to_string(last_count));
    if (settings.full_count_up) {
        // At 200 the program ends by itself once the queued beeps have sounded.
        if (!session->wait_for_exit(std::chrono::seconds(30)))
            throw FigureFailure("no end after 200");
    } else {
        terminate(*session);
    }
    add_screen_figures(session->output(), *menu_row, last_count, table);
    add_sound_figures(wav, settings.full_count_up, table);
}

}  // namespace tamborix::bench
