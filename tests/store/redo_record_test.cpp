// The redo record's form: written byte for byte as laid out, read back, and
// every other form (cut short at any byte, any byte changed, one byte more)
// refused.
#include <gtest/gtest.h>

#include <string>

#include "store/redo_record.h"

namespace tamborix::test {
namespace {

// Laid out by hand; its checksums worked out apart from this code.
std::string fixture() {
    using namespace std::string_literals;
    return "TBXREDO2"s + "\x08\0\0\0\0\0\0\0"s + "\x15\0\0\0\0\0\0\0"s + "\x16\0\0\0\0\0\0\0"s +
           "\x16\0\0\0\0\0\0\0"s + "\xb8\x7d\xcc\x6c\xcb\x0d\x6b\xe4"s + "TAMBORIX" +
           "\"NEW\",\"12/31\",\"ONE\"\r\n" + "\x15\x08\xb0\x48\xde\x79\x55\x50";
}

const std::string ann = "\"ANN\",\"03/14\",\"NONE\"\r\n";
const RedoRecord fixture_record{"TAMBORIX", 22, "\"NEW\",\"12/31\",\"ONE\"\r\n", 22,
                                0xe46b0dcb6ccc7db8};

TEST(RedoRecord, IsWrittenAsLaidOutAndReadBack) {
    EXPECT_EQ(redo_record_for("TAMBORIX", 22, 22, ann, "\"NEW\",\"12/31\",\"ONE\"\r\n"),
              fixture_record);
    EXPECT_EQ(encode_redo_record(fixture_record), fixture());
    EXPECT_EQ(decode_redo_record(fixture()), fixture_record);
    const RedoRecord empty{"", 0, "", 0, 0};
    EXPECT_EQ(decode_redo_record(encode_redo_record(empty)), empty);
    const RedoRecord large{"T", 1ULL << 40, std::string(70000, '\x1a'), 1ULL << 41, ~0ULL};
    EXPECT_EQ(decode_redo_record(encode_redo_record(large)), large);
}

TEST(RedoRecord, EveryOtherFormIsRefused) {
    const std::string whole = fixture();
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_EQ(decode_redo_record(whole.substr(0, length)), std::nullopt) << length << " bytes";
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        EXPECT_EQ(decode_redo_record(changed), std::nullopt) << "byte " << at << " changed";
    }
    EXPECT_EQ(decode_redo_record(whole + "\n"), std::nullopt);
    // What a deletion leaves under the same name.
    EXPECT_EQ(decode_redo_record("\"ANN\",\"03/14\",\"NONE\"\r\n"), std::nullopt);
}

TEST(RedoRecord, ItsHeadTellsALargeFileOfAnotherKindApart) {
    const std::string whole = fixture();
    const std::string head = whole.substr(0, redo_head_size);
    EXPECT_TRUE(could_be_redo_record(head, whole.size()));
    EXPECT_FALSE(could_be_redo_record(head, whole.size() + 1));
    EXPECT_FALSE(could_be_redo_record(head.substr(0, redo_head_size - 1), whole.size()));
    EXPECT_FALSE(could_be_redo_record(std::string(redo_head_size, '"'), 40u << 20));
    // Lengths whose sum wraps around.
    std::string wrapping = head;
    for (std::size_t i = 8; i < 24; ++i) wrapping[i] = '\xff';  // the two lengths
    EXPECT_FALSE(could_be_redo_record(wrapping, whole.size()));
}

// A record fits the lengths its append can leave, from its offset to the
// longer of the old file and the file after it, and only a file ending in
// the same bytes at its offset.
TEST(RedoRecord, FitsOnlyTheFileItWasMadeFor) {
    const RedoRecord over_marks = redo_record_for("TAMBORIX", 22, 30, ann, "ABC");
    const struct {
        std::uint64_t length;
        std::string before;
        bool fits;
    } cases[] = {{21, ann.substr(0, 21), false},
                 {22, ann, true},
                 {25, ann, true},
                 {30, ann, true},
                 {31, ann, false},
                 {25, "\"ZED\",\"03/14\",\"NONE\"\r\n", false}};
    for (const auto& c : cases)
        EXPECT_EQ(redo_record_fits(over_marks, c.length, c.before), c.fits) << c.length;
    const RedoRecord longer = redo_record_for("TAMBORIX", 22, 22, ann, std::string(20, 'x'));
    EXPECT_TRUE(redo_record_fits(longer, 42, ann));
    EXPECT_FALSE(redo_record_fits(longer, 43, ann));
    // An offset near the top of the numbers, as a damaged record may hold.
    const RedoRecord far{"T", ~0ULL - 1, "ABC", 0, redo_record_for("T", 0, 0, "", "").before_sum};
    EXPECT_TRUE(redo_record_fits(far, ~0ULL, ""));
}

}  // namespace
}  // namespace tamborix::test
