// The redo record's form: written byte for byte as laid out, read back, and
// every other form (cut short at any byte, any byte changed, one byte more)
// refused.
#include <gtest/gtest.h>

#include <string>

#include "store/redo_record.h"

namespace tamborix::test {
namespace {

// Laid out by hand; its checksum worked out apart from this code.
std::string fixture() {
    using namespace std::string_literals;
    return "TBXREDO1"s + "\x08\0\0\0\0\0\0\0"s + "\x15\0\0\0\0\0\0\0"s + "\x16\0\0\0\0\0\0\0"s +
           "TAMBORIX" + "\"NEW\",\"12/31\",\"ONE\"\r\n" + "\x8c\x76\xec\xc3\xbf\x05\xb7\x94";
}

const RedoRecord fixture_record{"TAMBORIX", 22, "\"NEW\",\"12/31\",\"ONE\"\r\n"};

TEST(RedoRecord, IsWrittenAsLaidOutAndReadBack) {
    EXPECT_EQ(encode_redo_record(fixture_record), fixture());
    EXPECT_EQ(decode_redo_record(fixture()), fixture_record);
    const RedoRecord empty{"", 0, ""};
    EXPECT_EQ(decode_redo_record(encode_redo_record(empty)), empty);
    const RedoRecord large{"T", 1ULL << 40, std::string(70000, '\x1a')};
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
    for (std::size_t i = 8; i < 24; ++i) wrapping[i] = '\xff';
    EXPECT_FALSE(could_be_redo_record(wrapping, whole.size()));
}

}  // namespace
}  // namespace tamborix::test
