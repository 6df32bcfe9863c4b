// Data never reaches the terminal as a control sequence: records holding
// escape sequences, bell, NUL, the other control codes and bytes 128 to 255,
// and keys typed with such codes, are shown as their glyphs, and the raw
// output stream holds only the sequences the renderer sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/output_sequences.h"
#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

struct Record {
    std::string name, date, occasion;
};

std::string bytes_from(int first, int last) {
    std::string bytes;
    for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Records of this month that try every way of reaching the terminal. Byte 26
// (the end of data) and the double quote cannot be held by a field.
std::vector<Record> hostile_records() {
    const std::string date = date_in_this_month();
    const std::string month = date.substr(0, 2), day = date.substr(3, 2);
    std::vector<Record> records = {
        {"Seq\x1b[2J\x1b[H\x1b[31m", date, "\x1b]0;owned\x07"},
        {"Seq\x1bP1$r\x1b\\", month + "\x1b[K/" + day, "\x1b[?1049h\x1b[8m"},
        {"C0a" + bytes_from(0, 15), date, bytes_from(16, 25)},
        {"C0b\x1b\x1c\x1d\x1e\x1f\x7f", date,
         "\x9b"
         "2J\x9d"
         "0;x\x9c\x90q\x9c"},
    };
    // Bytes 128 to 255, 25 in each name and 19 in each occasion.
    for (int first = 128, n = 1; first <= 255; first += 44, ++n) {
        records.push_back({"Hi" + std::to_string(n) + bytes_from(first, first + 24), date,
                           bytes_from(first + 25, std::min(first + 43, 255))});
    }
    return records;
}

// What the cells show for the bytes: each its own glyph, of which those of
// 0 and 255 are blanks.
std::string shown(std::string bytes) {
    for (char& c : bytes)
        if (c == '\0' || c == '\xff') c = ' ';
    return bytes;
}

// A listing row: the name from column 4 with filler to 32 characters, the
// date from column 32 followed by 25 of filler, the occasion from column 62.
std::string listing_row(const Record& r) {
    std::string row(80, ' ');
    std::string name = r.name;
    if (name.size() < 32) name += std::string(32 - name.size(), '\xc4');
    row.replace(3, name.size(), name);
    row.replace(31, r.date.size() + 25, r.date + std::string(25, '\xc4'));
    row.replace(61, r.occasion.size(), r.occasion);
    row.resize(80);
    return shown(row);
}

void expect_clean_stream(const TerminalSession& s) {
    const auto foreign = foreign_controls(s.output());
    for (const auto& f : foreign) {
        ADD_FAILURE() << f.what << " at byte " << f.offset << ": " << f.bytes;
    }
    EXPECT_EQ(s.screen().bells(), 0);
    EXPECT_EQ(s.screen().title_changes(), 0);
}

void expect_listing(Copy& copy, const std::vector<Record>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(copy.row(6 + static_cast<int>(i)), listing_row(records[i]))
            << "record " << i << ": " << escaped(records[i].name);
    }
}

class TerminalSafety : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalSafety, HostileRecordsAndKeysShowAsGlyphsAndNeverAsSequences) {
    e2e::TemporaryDirectory directory;
    const std::string file = directory.file(occasion_file);
    std::vector<Record> records = hostile_records();
    std::string contents;
    for (const auto& r : records) contents += record_line(r.name, r.date, r.occasion);
    write_file(file, contents);

    Copy copy(directory.path(), {}, GetParam());
    ASSERT_TRUE(copy.wait_for_main_menu());
    expect_listing(copy, records);

    // Keys with control codes, an extended key (kept as byte 0) and a
    // non-ASCII character are echoed as glyphs and stored as typed.
    ASSERT_TRUE(copy.open_entry_screen());
    copy.send("a");
    ASSERT_TRUE(copy.session().wait_for_text(7, name_prompt));
    copy.send("Typ\x07\x01\x0e\x0f\t");
    copy.session().press(Key::F1);
    copy.send("\xc3\xa9");
    const std::string typed_name = std::string("Typ\x07\x01\x0e\x0f\t", 8) + '\0' + "\x82";
    ASSERT_TRUE(copy.session().wait_for_text(7, name_prompt + shown(typed_name)))
        << escaped(copy.row(7));
    copy.send("\r");
    ASSERT_TRUE(copy.session().wait_for_text(8, date_prompt));
    const Record typed{typed_name, date_in_this_month(), "Bel\x07\x0b\x0c"};
    copy.send(typed.date + "\r");
    ASSERT_TRUE(copy.session().wait_for_text(9, occasion_prompt));
    copy.send(typed.occasion + "\r");
    ASSERT_TRUE(copy.session().wait_for_text(11, confirm_prompt));
    ASSERT_TRUE(copy.confirm_record());
    contents += record_line(typed.name, typed.date, typed.occasion);
    EXPECT_EQ(escaped(read_file(file)), escaped(contents));

    // The listing again, now with the typed record.
    copy.session().press(Key::Escape);
    records.push_back(typed);
    ASSERT_TRUE(copy.wait_for_row_with(main_menu_text));
    expect_listing(copy, records);

    // The deletion offers show the fields too; keeping both changes nothing.
    ASSERT_TRUE(copy.open_entry_screen());
    ASSERT_TRUE(copy.open_delete_dialogue());
    ASSERT_TRUE(copy.offer_for("Seq"));
    EXPECT_EQ(copy.row(17).substr(0, 5 + records[0].name.size()), "NAME:" + shown(records[0].name));
    copy.send("n");
    ASSERT_TRUE(copy.session().wait_until([&](const TerminalSession&) {
        return copy.row(17).rfind("NAME:" + shown(records[1].name), 0) == 0;
    }));
    copy.send("n");
    ASSERT_TRUE(copy.wait_for_main_menu());
    EXPECT_EQ(escaped(read_file(file)), escaped(contents));

    copy.session().press(Key::Escape);
    EXPECT_EQ(copy.session().wait_for_exit(), 0);
    expect_clean_stream(copy.session());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSafety,
                         ::testing::Values("xterm-256color", "linux", "tmux-256color", "screen"),
                         [](const auto& test_case) {
                             std::string name = test_case.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The stream check itself: what it must let through and what it must find.
TEST(ForeignControls, PassesTheRenderersSequencesAndFindsEverythingElse) {
    const std::vector<std::string> passed = {
        "plain text \xe2\x95\x90\xe2\x96\x88 \xc3\xa9",
        "\x1b[?1h\x1b=\x1b[?25l\x1b[H\x1b[2J\x1b[5;12r\x1b[24;1H\n\r\b",
        "\x1b(B\x1b[m\x1b[0;1;5m\x1b[31m\x1b[94m\x1b[101m\x1b[38;5;200m\x1b[48;5;17m\x1b[K",
        "\x1b[12G\x1b[3C\x1b[2S\x1b[r\x1b[?12l\x1b[?25h\x1b[?1l\x1b>\x1b[m\x0f\x1b[?1c\x1b[?0c",
    };
    for (const auto& stream : passed) {
        EXPECT_TRUE(foreign_controls(stream).empty()) << escaped(stream);
    }
    const std::vector<std::string> found = {
        "\x07",
        "\x1b]0;title\x07",
        "\x1b]52;c;eA==\x1b\\",
        "\x1bP1$r\x1b\\",
        "\x1b[8m",
        "\x1b[?1049h",
        "\x1b[3J",
        "\x1b[6n",
        "\x1b[21t",
        "\x1b"
        "c",
        "\x1b"
        "7",
        "\x9b"
        "2J",
        "\xc2\x9b"
        "2J",
        "\xc2\x9d",
        std::string(1, '\0'),
        "\x0e",
        "\x09",
        "\x1b[",
        "\xed\xa0\x80",
        "\xc0\xaf",
    };
    for (const auto& stream : found) {
        EXPECT_FALSE(foreign_controls(stream).empty()) << escaped(stream);
    }
}

}  // namespace
}  // namespace tamborix::reliability
