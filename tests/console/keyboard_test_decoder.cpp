#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace tamborix {

void PrintTo(const KeyEvent& key, std::ostream* out) {
    switch (key.kind) {
        case KeyEvent::Kind::Character:
            *out << "char " << int(key.code);
            break;
        case KeyEvent::Kind::Extended:
            *out << "ext " << int(key.code);
            break;
        case KeyEvent::Kind::Break:
            *out << "break";
            break;
    }
}

namespace {

using namespace std::chrono_literals;
using Keys = std::vector<KeyEvent>;

KeyEvent ch(int code) {
    return {KeyEvent::Kind::Character, static_cast<std::uint8_t>(code)};
}
KeyEvent ext(int code) {
    return {KeyEvent::Kind::Extended, static_cast<std::uint8_t>(code)};
}
const KeyEvent break_key{KeyEvent::Kind::Break, 0};

const ClockTime t0 = 1s;

Keys drain(KeyDecoder& decoder, ClockTime now) {
    Keys keys;
    while (auto key = decoder.next(now)) keys.push_back(*key);
    return keys;
}

// Everything the bytes give, including a trailing Escape once its delay is over.
Keys decode_whole(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, t0);
    Keys keys = drain(decoder, t0);
    for (const auto& key : drain(decoder, t0 + 1s)) keys.push_back(key);
    return keys;
}

Keys decode_bytewise(std::string_view bytes) {
    KeyDecoder decoder;
    Keys keys;
    for (const char byte : bytes) {
        decoder.feed(std::string_view(&byte, 1), t0);
        for (const auto& key : drain(decoder, t0)) keys.push_back(key);
    }
    for (const auto& key : drain(decoder, t0 + 1s)) keys.push_back(key);
    return keys;
}

struct DecodeCase {
    std::string bytes;
    Keys expected;
};

TEST(KeyDecoder, DecodesTableWholeAndByteByByte) {
    const DecodeCase cases[] = {
        // Character keys and control codes.
        {"aZ5 ~", {ch('a'), ch('Z'), ch('5'), ch(' '), ch('~')}},
        {"\r", {ch(13)}},
        {"\n", {ch(10)}},
        {"\x7f", {ch(8)}},
        {"\b", {ch(8)}},
        {"\t", {ch(9)}},
        {"\x01\x03\x1a", {ch(1), ch(3), ch(26)}},
        {std::string(1, '\0'), {ext(3)}},
        {"a\x1c"
         "b",
         {ch('a'), break_key, ch('b')}},
        {"\x1b", {ch(27)}},
        // Function keys in their terminal forms.
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {ext(59), ext(60), ext(61), ext(62)}},
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {ext(63), ext(64), ext(65), ext(66), ext(67), ext(68)}},
        // Cursor and editing keys.
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
        {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {ext(71), ext(71), ext(71), ext(71)}},
        {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {ext(79), ext(79), ext(79), ext(79)}},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
        {"\x1b[Z", {ext(15)}},
        // With a modifier held: the plain key.
        {"\x1b[1;5A\x1b[3;2~\x1b[1;2P\x1b[15;5~\x1bO5A",
         {ext(72), ext(83), ext(59), ext(63), ext(72)}},
        // The keypad in application mode.
        {"\x1bOM\x1bOp\x1bOy\x1bOk", {ch(13), ch('0'), ch('9'), ch('+')}},
        // Alt with a letter, either case.
        {"\x1bq\x1bP\x1b"
         "a\x1bL\x1bz\x1bM",
         {ext(16), ext(25), ext(30), ext(38), ext(44), ext(50)}},
        // Escape before another key is a key of its own.
        {"\x1b\x1bOP", {ch(27), ext(59)}},
        {"\x1b\x1b", {ch(27), ch(27)}},
        {"\x1b"
         "1\x1b\r",
         {ch(27), ch('1'), ch(27), ch(13)}},
        {"\x1b\x1c", {ch(27), break_key}},
        // Unknown or broken sequences are dropped whole, never spelt out.
        {"\x1b[99~x\x1b[E\x1b[2Ay\x1b[1;2;3Qz", {ch('x'), ch('y'), ch('z')}},
        {"\x1b[[\x01", {ch(1)}},
        {"\x1b[12\ra", {ch(13), ch('a')}},
        {"\x1b[" + std::string(100, '1') + "Aq", {ch('q')}},
        // UTF-8 into code page 437.
        {"\xc3\xa9", {ch(130)}},
        {"\xe2\x95\x90", {ch(205)}},
        {"\xc3\x87\xc2\xa0\xe2\x96\xa0", {ch(128), ch(255), ch(254)}},
        {"\xe2\x82\xac"
         "a\xf0\x9f\x98\x80"
         "b",
         {ch('a'), ch('b')}},  // no code for these
        {"\xe2\x98\xba", {}},  // the glyph shown for code 1 is not Ctrl+A
        // Malformed UTF-8: stray, truncated, over-long, surrogate, too large.
        {"\x80\xbf"
         "a\xff\xc0\xaf",
         {ch('a')}},
        {"\xc3"
         "A\xe2\x95"
         "B",
         {ch('A'), ch('B')}},
        {"\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80"
         "c",
         {ch('c')}},
        {"\xc3\x1b[A", {ext(72)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_whole(c.bytes), c.expected) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decode_bytewise(c.bytes), c.expected)
            << "byte by byte: " << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsDelay) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    decoder.feed("\x1b", t0);
    EXPECT_EQ(decoder.deadline(), t0 + KeyDecoder::escape_delay);
    EXPECT_EQ(decoder.next(t0), std::nullopt);
    EXPECT_EQ(decoder.next(t0 + 24ms), std::nullopt);
    EXPECT_EQ(decoder.next(t0 + 25ms), ch(27));
    EXPECT_EQ(decoder.next(t0 + 25ms), std::nullopt);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheDelay) {
    KeyDecoder decoder;
    decoder.feed("x\x1b", t0);
    EXPECT_EQ(decoder.next(t0), ch('x'));
    decoder.feed("[", t0 + 10ms);
    // The delay counts from the Escape, not from the latest piece.
    EXPECT_EQ(decoder.deadline(), t0 + 25ms);
    EXPECT_EQ(decoder.next(t0 + 20ms), std::nullopt);
    decoder.feed("1;5", t0 + 20ms);
    decoder.feed("B", t0 + 24ms);
    EXPECT_EQ(drain(decoder, t0 + 1s), Keys{ext(80)});
}

TEST(KeyDecoder, BytesAfterTheDelayDoNotJoinTheEscape) {
    KeyDecoder decoder;
    decoder.feed("\x1b", t0);
    decoder.feed("[A", t0 + 30ms);  // read late: Escape, then two characters
    EXPECT_EQ(drain(decoder, t0 + 30ms), (Keys{ch(27), ch('['), ch('A')}));
}

TEST(KeyDecoder, StartsOfSequencesSettledAfterTheDelay) {
    const DecodeCase cases[] = {
        {"\x1bO", {ext(24)}},          // Alt+O
        {"\x1b[", {ch(27), ch('[')}},  // Escape, then '['
        {"\x1b[1;", {}},               // a broken report: dropped
        {"\x1b[[", {}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.feed(c.bytes, t0);
        EXPECT_EQ(drain(decoder, t0 + 24ms), Keys{}) << testing::PrintToString(c.bytes);
        EXPECT_EQ(drain(decoder, t0 + 25ms), c.expected) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decoder.deadline(), std::nullopt);
        decoder.feed("k", t0 + 26ms);
        EXPECT_EQ(drain(decoder, t0 + 26ms), Keys{ch('k')});
    }
}

TEST(KeyDecoder, SplitUtf8HasNoDeadline) {
    KeyDecoder decoder;
    decoder.feed("\xe2\x95", t0);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    EXPECT_EQ(decoder.next(t0 + 1s), std::nullopt);
    decoder.feed("\x90", t0 + 2s);
    EXPECT_EQ(decoder.next(t0 + 2s), ch(205));
}

TEST(KeyDecoder, KeysStayInOrderAroundSequences) {
    EXPECT_EQ(decode_whole("ab\x1b[Acd\x1b"),
              (Keys{ch('a'), ch('b'), ext(72), ch('c'), ch('d'), ch(27)}));
}

TEST(KeyDecoder, TerminalTableAddsAndOverridesSequences) {
    KeyDecoder decoder({{"\x1b[25~", 59}, {"\x1b[1~", 82}, {"\x7f", 83}});
    decoder.feed("\x1b[25~\x1b[1~\x7f\x1bOH", t0);
    // The terminal's own meaning wins; entries that do not start with
    // Escape never take over ordinary bytes.
    EXPECT_EQ(drain(decoder, t0), (Keys{ext(59), ext(82), ch(8), ext(71)}));
}

// The decoder's queue is the keyboard's only one: a break pressed after
// keys typed ahead is taken out at once, the keys stay in order.
TEST(KeyDecoder, BreakTakenOutOfTheQueueKeysStay) {
    KeyDecoder decoder;
    decoder.feed(
        "ab\x1c"
        "c",
        t0);
    EXPECT_TRUE(decoder.take_break());
    EXPECT_FALSE(decoder.take_break());
    EXPECT_TRUE(decoder.key_waiting(t0));
    EXPECT_EQ(drain(decoder, t0), (Keys{ch('a'), ch('b'), ch('c')}));
    EXPECT_FALSE(decoder.key_waiting(t0));
}

TEST(KeyDecoder, DiscardDropsKeysAndUndecidedBytes) {
    KeyDecoder decoder;
    decoder.feed("ab\x1b[", t0);
    decoder.discard_keys();
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    EXPECT_EQ(drain(decoder, t0 + 1s), Keys{});
    decoder.feed("A", t0 + 1s);  // not the end of a sequence any more
    EXPECT_EQ(drain(decoder, t0 + 1s), Keys{ch('A')});
}

// A lone Escape is waiting once its delay is over, without new bytes.
TEST(KeyDecoder, EscapeWaitingOnlyAfterItsDelay) {
    KeyDecoder decoder;
    decoder.feed("\x1b", t0);
    EXPECT_FALSE(decoder.key_waiting(t0 + 24ms));
    EXPECT_TRUE(decoder.key_waiting(t0 + 25ms));
    EXPECT_EQ(decoder.next(t0 + 25ms), ch(27));
}

}  // namespace
}  // namespace tamborix
