// The append record's text, and how a file is judged by it after a power
// cut: the lengths and bytes an interrupted append can leave, and files the
// record was not made for.
#include <gtest/gtest.h>

#include <string>

#include "store/append_record.h"

namespace tamborix::test {
namespace {

// The 22 bytes already in the file and, below them, the 21 bytes appended. The fixture's lengths
// and checksums hold for exactly these bytes, so a change to either line needs new values there.
const std::string ann = "\"ANN\",\"03/14\",\"NONE\"\r\n";
const std::string added = "\"NEW\",\"12/31\",\"ONE\"\r\n";

// Its checksums worked out apart from this code.
const std::string fixture = "TBX1 16 15 a28e21ac676b20d6 e46b0dcb6ccc7db8 TAMBORIX";
// The text gives the lengths in hexadecimal: 16 is 22, where the append starts, and 15 is 21, the
// bytes it adds.
const AppendRecord fixture_record{"TAMBORIX", 22, 21, 0xa28e21ac676b20d6, 0xe46b0dcb6ccc7db8};

TEST(AppendRecord, IsWrittenAsLaidOutAndReadBack) {
    EXPECT_EQ(append_record_for("TAMBORIX", ann.size(), ann, added), fixture_record);
    EXPECT_EQ(encode_append_record(fixture_record), fixture);
    EXPECT_EQ(decode_append_record(fixture), fixture_record);
    // A space inside the name, an offset beyond 32 bits, and checksums with every bit set and with
    // none must all survive the round trip.
    const AppendRecord large{"A NAME", 1ULL << 40, 1ULL << 20, ~0ULL, 0};
    EXPECT_EQ(decode_append_record(encode_append_record(large)), large);
    // Short enough for a link kept inside its inode.
    EXPECT_LT(fixture.size(), 60u);
}

TEST(AppendRecord, EveryOtherFormIsRefused) {
    // Ends with the 44-character prefix, just short of the space before the name. A cut inside the
    // name would leave a well-formed record with a shorter name.
    for (std::size_t length = 0; length < fixture.size() - 8; ++length)
        EXPECT_EQ(decode_append_record(fixture.substr(0, length)), std::nullopt) << length;
    // Among these are a leading zero, upper-case digits, a doubled space, a sign, an empty name
    // and a checksum of 17 digits: a number has one accepted spelling only.
    const std::string others[] = {
        "TBX2 16 15 a28e21ac676b20d6 e46b0dcb6ccc7db8 TAMBORIX",
        "TBX1 016 15 a28e21ac676b20d6 e46b0dcb6ccc7db8 TAMBORIX",
        "TBX1 16 15 A28E21AC676B20D6 e46b0dcb6ccc7db8 TAMBORIX",
        "TBX1 16  15 a28e21ac676b20d6 e46b0dcb6ccc7db8 TAMBORIX",
        "TBX1 -16 15 a28e21ac676b20d6 e46b0dcb6ccc7db8 TAMBORIX",
        "TBX1 16 15 a28e21ac676b20d6 e46b0dcb6ccc7db8 ",
        "TBX1 16 15 a28e21ac676b20d6 1e46b0dcb6ccc7db8 TAMBORIX",
        "TBX1 16 15 a28e21ac676b20d6 TAMBORIX",
        "ELSEWHERE",
    };
    for (const std::string& other : others)
        EXPECT_EQ(decode_append_record(other), std::nullopt) << other;
}

TEST(AppendRecord, JudgesWhatAnAppendLeft) {
    const std::string half = added.substr(0, 9);
    // With 22 bytes before and 21 added, sizes from 22 to 43 can come from this append; 21 and 44
    // cannot. At the full 43 the bytes decide between Whole and CutOff, and a different start
    // means OtherFile whatever follows.
    const struct {
        const char* what;
        std::string file;
        AppendFound found;
    } cases[] = {
        {"nothing of it", ann, AppendFound::NotBegun},
        {"all of it", ann + added, AppendFound::Whole},
        {"its first sector", ann + half, AppendFound::CutOff},
        {"zeros before its second", ann + std::string(9, '\0') + added.substr(9),
         AppendFound::CutOff},
        {"zeros in its place", ann + std::string(added.size(), '\0'), AppendFound::CutOff},
        {"another line of its length", ann + "\"OLD\",\"12/31\",\"ONE\"\r\n", AppendFound::CutOff},
        {"a longer file", ann + added + "X", AppendFound::OtherFile},
        {"a shorter file", ann.substr(0, 21), AppendFound::OtherFile},
        {"another file of the same length before", "\"ZED\",\"03/14\",\"NONE\"\r\n" + half,
         AppendFound::OtherFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string_view file = c.file;
        const std::uint64_t offset = fixture_record.offset;
        const std::string_view before = file.substr(0, std::min<std::size_t>(offset, file.size()));
        // substr() throws when the offset lies past the end, as it does for the 21-byte file.
        const std::string_view written = file.size() > offset ? file.substr(offset) : "";
        EXPECT_EQ(judge_append(fixture_record, file.size(), before, written), c.found);
    }
    // Only the last bytes before the offset are compared.
    const std::string long_start(100, 'x');
    const AppendRecord late = append_record_for(
        "TAMBORIX", long_start.size(),
        std::string_view(long_start).substr(long_start.size() - append_context), added);
    // The size is 103, so 3 of the 21 bytes arrived.
    EXPECT_EQ(judge_append(late, long_start.size() + 3,
                           std::string_view(long_start).substr(100 - append_context), "\"NE"),
              AppendFound::CutOff);
}

}  // namespace
}  // namespace tamborix::test
