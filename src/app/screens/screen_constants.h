// The fixed values of the screens: colours, code page 437 codes, places on
// the screen, file numbers and tones.
#pragma once

namespace tamborix {

// PC text palette; a foreground plus `blinking` is the same colour blinking.
namespace colour {
inline constexpr long black = 0;
inline constexpr long red = 4;
inline constexpr long light_grey = 7;
inline constexpr long bright_white = 15;
inline constexpr long blinking = 16;
inline constexpr long blinking_bright_white = bright_white + blinking;
}  // namespace colour

// Code page 437 codes drawn by the screens.
namespace glyph {
inline constexpr long star = 42;
inline constexpr long box_vertical = 186;
inline constexpr long box_top_right = 187;
inline constexpr long box_bottom_right = 188;
inline constexpr long box_bottom_left = 200;
inline constexpr long box_top_left = 201;
inline constexpr long box_horizontal = 205;
inline constexpr long filler = 196;  // the thin line after a name and a date
inline constexpr long escape = 27;   // the key, as a character code
}  // namespace glyph

// Rows and columns of the title and the announcement listing.
namespace listing {
inline constexpr long title_row = 2;
inline constexpr long title_column = 30;
inline constexpr long box_top_row = 2;
inline constexpr long box_label_row = 3;
inline constexpr long box_bottom_row = 4;
inline constexpr long box_inner_width = 77;
inline constexpr long box_right_column = 79;
inline constexpr long name_label_column = 8;
// The row before the first record; the first record takes the next.
inline constexpr long heading_row = 5;
// The lowest row a record may take: below it come the closing line, the
// menu and the count-up line, which must all stay on the screen.
inline constexpr long last_record_row = 17;
inline constexpr long name_column = 4;
inline constexpr long date_column = 32;
inline constexpr long occasion_column = 62;
inline constexpr long name_width = 32;  // a name and its filler
inline constexpr long date_filler = 25;
inline constexpr long end_of_data_column = 26;
}  // namespace listing

// The count-up under the main menu, placed relative to the listing.
namespace count_up {
inline constexpr long rows_below_listing = 5;
inline constexpr long text_column = 20;
inline constexpr long number_column = 56;
inline constexpr float last = 200;
}  // namespace count_up

// Rows and columns of the occasion entry screen and its dialogues.
namespace entry_screen {
inline constexpr long banner_column = 28;
inline constexpr long banner_width = 30;
inline constexpr long menu_row = 6;
inline constexpr long date_row = 8;
inline constexpr long date_column = 7;
inline constexpr long occasion_row = 9;
inline constexpr long occasion_column = 4;
inline constexpr long delete_heading_row = 14;
inline constexpr long delete_name_row = 15;
inline constexpr long offer_row = 17;
inline constexpr long offer_question_row = 18;
}  // namespace entry_screen

// The file numbers the screens open their files under.
namespace file_number {
inline constexpr int occasions = 1;  // read by the listing, appended to by adding
inline constexpr int copy_source = 2;
inline constexpr int copy_target = 3;
}  // namespace file_number

// Tones: a frequency in Hz for a number of clock ticks.
struct Tone {
    long frequency;
    long ticks;
};
namespace tone {
inline constexpr Tone listed_high = {2000, 1};
inline constexpr Tone listed_low = {1000, 1};
inline constexpr Tone count_step = {2500, 2};
// The two tunes that announce today's records.
inline constexpr const char* today_call = "t120 l4 mfmn";
inline constexpr const char* today_song = "t90 b-8 b-8 a f g f2";
}  // namespace tone

}  // namespace tamborix
