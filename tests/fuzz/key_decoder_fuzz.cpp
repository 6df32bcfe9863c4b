// Any bytes, read in pieces of random size at advancing times: the decoder
// never gives out an invalid key, and a line entry fed with its keys keeps
// its limits. Read at one instant, the pieces decode as the whole does.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/line_entry.h"

namespace {

using namespace std::chrono_literals;
using tamborix::ClockTime;
using tamborix::KeyDecoder;
using tamborix::KeyEvent;

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The gaps between the ranges matter: 39 falls between 38 and 44, reaches the switch and is
// refused. A decoder that gives out a new extended code fails here until the code is added.
bool is_known_extended(std::uint8_t code) {
    if (code == 3 || code == 15) return true;   // Ctrl+@, Shift+Tab
    if (code >= 16 && code <= 25) return true;  // Alt+Q..P
    if (code >= 30 && code <= 38) return true;  // Alt+A..L
    if (code >= 44 && code <= 50) return true;  // Alt+Z..M
    if (code >= 59 && code <= 68) return true;  // F1-F10
    switch (code) {
        case 71:
        case 72:
        case 73:
        case 75:
        case 77:
        case 79:
        case 80:
        case 81:
        case 82:
        case 83:
            return true;
        default:
            return false;
    }
}

void check(const KeyEvent& key) {
    switch (key.kind) {
        case KeyEvent::Kind::Character:
            if (key.code == 0) fail("character key with code 0");
            break;
        case KeyEvent::Kind::Extended:
            if (!is_known_extended(key.code)) fail("unknown extended code");
            break;
        case KeyEvent::Kind::Break:
            if (key.code != 0) fail("break key with a code");
            break;
    }
}

// Takes keys until the decoder has none to give at this time. A deadline at or before now would
// mean it still holds something that was due, so whatever is left may only wait for a later time.
std::vector<KeyEvent> drain(KeyDecoder& decoder, ClockTime now) {
    std::vector<KeyEvent> keys;
    while (auto key = decoder.next(now)) keys.push_back(*key);
    if (auto deadline = decoder.deadline(); deadline && *deadline <= now) {
        fail("a deadline already passed is still pending");
    }
    return keys;
}

// step is the time that passes before these bytes arrive, not after them.
struct Piece {
    std::string bytes;
    ClockTime step;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<Piece> pieces;
    std::string whole;
    // The two ranges draw bytes of their own, so even a round with an empty piece uses up input
    // and the loop ends. An empty piece feeds nothing but still moves the clock in the timed run.
    while (input.remaining_bytes() > 0) {
        const auto length = input.ConsumeIntegralInRange<std::size_t>(0, 16);
        const auto step = std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 40));
        pieces.push_back({input.ConsumeBytesAsString(length), step});
        whole += pieces.back().bytes;
    }

    const ClockTime start = 1s;
    {
        KeyDecoder at_once;
        at_once.feed(whole, start);
        auto expected = drain(at_once, start);
        // Keys held back until a deadline come out only in this later drain.
        for (const auto& key : drain(at_once, start + 1s)) expected.push_back(key);

        KeyDecoder in_pieces;
        std::vector<KeyEvent> got;
        for (const auto& piece : pieces) {
            // The clock stands still between the pieces, so no deadline can run out in the middle
            // of a sequence and only the cutting could make a difference.
            in_pieces.feed(piece.bytes, start);
            for (const auto& key : drain(in_pieces, start)) got.push_back(key);
        }
        for (const auto& key : drain(in_pieces, start + 1s)) got.push_back(key);
        if (got != expected) fail("pieces read at one instant decode differently");
    }

    // A second run with a fresh decoder and a moving clock. Deadlines may pass between pieces, so
    // the keys may rightly differ from those above; only their validity and the entry's limits are
    // checked.
    KeyDecoder decoder;
    tamborix::TextScreen screen;
    tamborix::LineEntry entry(screen, std::nullopt);
    ClockTime now = start;
    const auto take = [&](const KeyEvent& key) {
        check(key);
        if (key.kind == KeyEvent::Kind::Break) return;
        entry.feed(key);
        const std::string& line = entry.line();
        if (line.size() > tamborix::max_line_length) fail("line longer than 255 bytes");
        if (line.find('\r') != std::string::npos || line.find('\x1b') != std::string::npos) {
            fail("Enter or Escape stored in the line");
        }
        if (entry.result().size() > line.size()) fail("item longer than the line");
    };
    for (const auto& piece : pieces) {
        now += piece.step;
        decoder.feed(piece.bytes, now);
        for (const auto& key : drain(decoder, now)) take(key);
    }
    for (const auto& key : drain(decoder, now + KeyDecoder::escape_delay)) take(key);
    // drain has already failed on a deadline up to now + escape_delay, so this catches one set for
    // later still.
    if (decoder.deadline()) fail("a deadline is left after the delay");
    return 0;
}
