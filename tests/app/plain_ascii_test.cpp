// Under a locale whose character set is not UTF-8 the program writes plain
// ASCII only: no byte from 128 up can reach a terminal that would take it
// for an 8-bit control. Lines come from the terminal's alternate character
// set, other glyphs from stand-ins of one cell, so the layout stays.
#include "app/app_test_support.h"

namespace tamborix::app_test {
namespace {

using PlainAscii = AppTest;

TEST_F(PlainAscii, EveryByteInTheNamesAndNoByteAbove127Written) {
    // Every byte 1-255 in names of this month's records, but those the file
    // format keeps for itself.
    std::string names;
    for (int code = 1; code <= 255; ++code) {
        if (code == '"' || code == '\r' || code == '\n' || code == 26) continue;
        names += static_cast<char>(code);
    }
    std::string file;
    for (std::size_t at = 0; at < names.size(); at += 25) {
        file += record_line(names.substr(at, 25), "03/1" + std::to_string(at % 9), "X");
    }
    write_occasions(file);
    auto environment = pinned_date("2026-03-14");
    environment.emplace_back("LC_ALL", "C");
    auto& s = start({}, environment);
    ASSERT_TRUE(
        s.wait_until([&](const TerminalSession&) { return row_with(menu_text).has_value(); }, 30s))
        << "waited for the menu";
    s.send("\x1c");
    ASSERT_EQ(s.wait_for_exit(30s), 0);

    for (const char byte : s.output()) {
        ASSERT_LT(static_cast<unsigned char>(byte), 128) << "a byte above 127 was written";
    }
    // The box from the line-drawing set, in its place.
    EXPECT_EQ(cell(2, 1).text, "\u250c");
    EXPECT_EQ(cell(2, 2).text, "\u2500");
    EXPECT_EQ(cell(2, 79).text, "\u2510");
    EXPECT_EQ(cell(3, 1).text, "\u2502");
    EXPECT_EQ(text(3, 8, 4), "NAME");
    // A record's row keeps its columns: name from 4, date at 32.
    EXPECT_EQ(text(6, 32, 3), "03/");
    EXPECT_EQ(cell(6, 37).text, "\u2500");  // the filler after the date
}

}  // namespace
}  // namespace tamborix::app_test
