// The tune language read on its own: which tones a text queues and what it
// leaves in the settings.
#include "sound/tune_language.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "runtime/run_time_error.h"

namespace tamborix {

// Readable failures: gtest finds this by argument-dependent lookup.
void PrintTo(const QueuedTone& t, std::ostream* out) {
    *out << "{" << t.divisor << ", " << t.sounding << ", " << t.silent << "}";
}

namespace {

// Changes to settings stay with the caller, so several texts can be read in sequence as one tune.
// If read_tune throws, the tones collected so far are lost with the local vector.
std::vector<QueuedTone> tones_of(std::string_view text, TuneSettings& settings) {
    std::vector<QueuedTone> tones;
    read_tune(
        text, settings, [&tones](const QueuedTone& t) { tones.push_back(t); },
        std::source_location::current());
    return tones;
}

// Starts from default settings at each call, so no text affects the next.
std::vector<QueuedTone> tones_of(std::string_view text) {
    TuneSettings settings;
    return tones_of(text, settings);
}

TEST(TuneLanguage, BirthdayTuneAfterTheSettingsText) {
    TuneSettings settings;
    // This text only restates the defaults, so it must queue nothing and leave the settings equal
    // to a fresh TuneSettings.
    EXPECT_TRUE(tones_of("t120 l4 mfmn", settings).empty());
    EXPECT_EQ(settings, TuneSettings{});
    // At tempo 90 a whole note is 1553 units. The eighths last 1553 / 8 = 194, split into 170
    // sounding and 24 silent; the quarters last 388 and the half note 776.
    const std::vector<QueuedTone> expected = {{638, 170, 24}, {638, 170, 24}, {677, 340, 48},
                                              {847, 340, 48}, {753, 340, 48}, {847, 679, 97}};
    EXPECT_EQ(tones_of("t90 b-8 b-8 a f g f2", settings), expected);
    EXPECT_EQ(settings.tempo, 90);
    EXPECT_EQ(settings.whole_note, 1553u);
}

struct TuneCase {
    const char* text;
    std::vector<QueuedTone> tones;
};

// Normal articulation leaves an eighth of the length silent, rounded down, and sounds the rest:
// 1165 / 4 = 291 gives 36 silent and 255 sounding. Staccato silences half, 145 of 291, and legato
// nothing. Divisors halve per octave, also rounded down: 18078 / 16 = 1129 for c in octave 4.
// Octave steps stop at 0 and 6, and n counts semitones from 1, so n49 is that same c. Rests and n0
// carry divisor 36.
TEST(TuneLanguage, NotesRestsAndSettings) {
    // Defaults: tempo 120 (whole note 1165 units), quarter notes, octave 4.
    const TuneCase cases[] = {
        {"c", {{1129, 255, 36}}},
        {"C", {{1129, 255, 36}}},
        {"c.", {{1129, 382, 54}}},     // 291 + 145 = 436
        {"c..", {{1129, 445, 63}}},    // 291 + 145 + 72 = 508
        {"c . .", {{1129, 445, 63}}},  // blanks before dots are skipped
        {"c8.", {{1129, 190, 27}}},    // 145 + 72 = 217
        {"c#", {{1063, 255, 36}}},
        {"c+", {{1063, 255, 36}}},
        {"d-", {{1063, 255, 36}}},
        {"b-", {{638, 255, 36}}},
        {"a- g#", {{713, 255, 36}, {713, 255, 36}}},
        {"c64", {{1129, 16, 2}}},
        {"c1", {{1129, 1020, 145}}},
        {"c 8", {{1129, 127, 18}}},
        {"l8c", {{1129, 127, 18}}},
        {"l8 c4", {{1129, 255, 36}}},
        {"o0c", {{18078, 255, 36}}},
        {"o6b", {{150, 255, 36}}},
        {"o6>>c", {{282, 255, 36}}},
        {"o0<c", {{18078, 255, 36}}},
        {"o3>c<c", {{1129, 255, 36}, {2259, 255, 36}}},
        {"n0", {{36, 255, 36}}},
        {"n1", {{18078, 255, 36}}},
        {"n49", {{1129, 255, 36}}},
        {"n84", {{150, 255, 36}}},
        {"n1.", {{18078, 382, 54}}},
        {"l2 n10", {{10847, 510, 72}}},
        {"p", {{36, 255, 36}}},
        {"p8", {{36, 127, 18}}},
        {"p4.", {{36, 382, 54}}},
        {"ml c", {{1129, 291, 0}}},
        {"ms c", {{1129, 146, 145}}},
        {"ms mn c", {{1129, 255, 36}}},
        {"t255 c64", {{1129, 7, 1}}},  // 548 / 64 = 8
        {"t32 l1 c", {{1129, 3823, 546}}},
        {" ,;\t\nc,d;e", {{1129, 255, 36}, {1004, 255, 36}, {903, 255, 36}}},
        {"mb", {}},
        {"", {}},
        {"c00008", {{1129, 127, 18}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tones_of(c.text), c.tones);
    }
}

TEST(TuneLanguage, BlanksMayStandBeforeAccidentalsAndNumbers) {
    // Both sides must queue equal tones, which also shows that upper and lower case read alike.
    EXPECT_EQ(tones_of("T 90 B - 8"), tones_of("t90b-8"));
    EXPECT_EQ(tones_of("O 2 L 16 C # 32 . D"), tones_of("o2l16c#32.d"));
}

TEST(TuneLanguage, ModesAndArticulationsInEitherCase) {
    TuneSettings s;
    tones_of("mBmS", s);
    EXPECT_EQ(s.mode, TuneMode::Background);
    EXPECT_EQ(s.articulation, Articulation::Staccato);
    // Reuses the settings left by the first text, so mode and articulation must really be switched
    // back.
    tones_of("MfMl", s);
    EXPECT_EQ(s.mode, TuneMode::Foreground);
    EXPECT_EQ(s.articulation, Articulation::Legato);
}

TEST(TuneLanguage, BadCommandsFailWithFiveAfterEarlierNotes) {
    // The numbers lie just outside the accepted ranges: tempo 32 to 255, length 1 to 64, octave up
    // to 6, n up to 84. E#, F-, B+ and C- have no accidental to go to, and "M F" shows that no
    // blank may stand inside a mode command.
    const char* bad[] = {"T31", "T256", "L0", "L65", "O7", "N85", "E#",   "F-",   "B+", "C-", "M",
                         "MX",  "M F",  "H",  "1",   "X",  "=",   "c65",  "l=",   "T=", "<x", "K",
                         "R",   "S",    "U",  "W",   "Y",  "Z",   "\x7f", "\xff", "e+"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::vector<QueuedTone> tones;
        TuneSettings settings;
        try {
            // Called directly rather than through tones_of, so that the tones delivered before the
            // exception can still be examined.
            read_tune(
                std::string("d;") + text, settings,
                [&tones](const QueuedTone& t) { tones.push_back(t); },
                std::source_location::current());
            ADD_FAILURE() << "no error";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number(), error::illegal_argument);
        }
        // The d placed before each text must have been delivered, and the failing command must add
        // no tone of its own, not even the e of "e+".
        EXPECT_EQ(tones, (std::vector<QueuedTone>{{1004, 255, 36}}));
    }
}

TEST(TuneLanguage, SettingsMadeBeforeAnErrorStay) {
    TuneSettings s;
    // The x comes last, so each setting before it has taken effect when the error is thrown. Tempo
    // 60 makes a whole note 4 seconds, or 2330 units.
    EXPECT_THROW(tones_of("t60 o2 l8 ms x", s), RunTimeError);
    EXPECT_EQ(s.tempo, 60);
    EXPECT_EQ(s.whole_note, 2330u);
    EXPECT_EQ(s.octave, 2);
    EXPECT_EQ(s.default_length, 8);
    EXPECT_EQ(s.articulation, Articulation::Staccato);
}

// Octave 0 is tuned to A = 110 Hz, each note within a quarter of a semitone of
// its equal-tempered pitch, and each pitch is the one heard from the 1193182 Hz
// base clock, to a hundredth of a hertz.
TEST(TuneLanguage, NoteTableOfOctaveZero) {
    const double heard_hz[] = {66.00, 70.12, 74.25,  78.37,  82.50,  88.00,
                               93.50, 99.00, 104.50, 110.00, 116.75, 123.75};
    // Semitone 0 is C and 9 is A. For C the divisor 18078 gives 1193182 / 18078 = 66.002 Hz, which
    // rounds to the 66.00 in the table.
    for (int semitone = 0; semitone < 12; ++semitone) {
        const double pitch = 1193182.0 / octave0_divisor(semitone);
        const double equal_tempered = 110.0 * std::pow(2.0, (semitone - 9) / 12.0);
        // An octave is 1200 cents and a semitone 100, so the limit of 25 is the quarter of a
        // semitone.
        const double cents = 1200.0 * std::log2(pitch / equal_tempered);
        EXPECT_LT(std::abs(cents), 25.0) << "semitone " << semitone << ": " << pitch << " Hz";
        EXPECT_EQ(std::round(pitch * 100), std::round(heard_hz[semitone] * 100))
            << "semitone " << semitone << ": " << pitch << " Hz";
    }
}

}  // namespace
}  // namespace tamborix
