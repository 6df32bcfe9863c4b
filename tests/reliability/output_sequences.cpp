/*
 * Walks a captured terminal stream from front to back and lists whatever falls outside the
 * sequences accepted here. foreign_controls is the scanner: it splits the stream into escapes,
 * control bytes and UTF-8 characters. It hands the parts of an ESC [ sequence to is_renderer_csi,
 * which has numbers_of read the parameters and passes colour and attribute codes on to
 * is_renderer_rendition. Each finding carries its offset and its bytes made printable by escaped.
 * No state outlives a call.
 */
#include "reliability/output_sequences.h"

#include <cstdint>
#include <optional>

namespace tamborix::reliability {

namespace {

constexpr char esc = '\x1b';

// The numbers of a parameter string such as "38;5;200"; nullopt if it holds
// anything but digits and semicolons. An empty field counts as 0.
std::optional<std::vector<int>> numbers_of(std::string_view parameters) {
    std::vector<int> numbers;
    // A field is stored at its semicolon and the last one after the loop, so "5;12" gives 5 and
    // 12, ";" gives 0 and 0, and empty text gives a single 0.
    int value = 0;
    for (const char c : parameters) {
        if (c == ';') {
            numbers.push_back(value);
            value = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            // Tested after each digit, so value never passes 99999 and cannot overflow, however
            // many digits the stream holds.
            if (value > 9999) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    numbers.push_back(value);
    return numbers;
}

// One code off the list fails the whole sequence. ESC [ m passes because numbers_of turns its
// empty parameters into a single 0, the reset.
bool is_renderer_rendition(const std::vector<int>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        const bool plain = c == 0 || c == 1 || c == 5 || (c >= 30 && c <= 37) || c == 39 ||
                           (c >= 40 && c <= 47) || c == 49 || (c >= 90 && c <= 97) ||
                           (c >= 100 && c <= 107);
        if (plain) continue;
        if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5 &&
            codes[i + 2] <= 255) {
            // Skips the 5 and the colour number, which would otherwise be judged as codes
            // themselves: in 38;5;200 the 200 would fail. A 38 or 48 without both followers is
            // refused below.
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// Whether a control sequence (ESC [ ...) is one the renderer sends.
bool is_renderer_csi(std::string_view parameters, std::string_view intermediates, char final) {
    if (!intermediates.empty()) return false;
    if (!parameters.empty() && parameters[0] == '?') {
        // The question mark is cut off first. A bare "?" still yields one number, 0, which passes
        // for 'c' but not for 'h' or 'l'.
        const auto numbers = numbers_of(parameters.substr(1));
        if (!numbers || numbers->size() != 1) return false;
        const int mode = numbers->front();
        // Cursor keys mode, cursor blinking, cursor visible; cursor shape.
        if (final == 'h' || final == 'l') return mode == 1 || mode == 12 || mode == 25;
        if (final == 'c') return mode == 0 || mode == 1;
        return false;
    }
    const auto numbers = numbers_of(parameters);
    if (!numbers) return false;
    // numbers_of returns one 0 even for empty text, so the count is corrected here to tell no
    // parameter from a written 0: ESC [ r passes as count 0, while ESC [ 0 r has count 1 and is
    // refused.
    const std::size_t count = parameters.empty() ? 0 : numbers->size();
    switch (final) {
        case 'H':  // cursor position
        case 'f':
            return count <= 2;
        case 'A':  // cursor up, down, right, left, next and previous line
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G':  // column
        case '`':
        case 'd':  // row
        case 'S':  // scroll up
            return count <= 1;
        case 'r':
            return count == 0 || count == 2;  // scrolling region
        case 'm':
            return is_renderer_rendition(*numbers);
        case 'J':
            return count == 0 || numbers->front() == 0 || numbers->front() == 2;
        case 'K':
            return count == 0 || numbers->front() == 0;
        case 'h':
            return count == 1 && numbers->front() == 34;  // cursor made normal
        default:
            return false;
    }
}

// The length of the UTF-8 character at the start, 0 if it is not one; the
// code point goes to `code`.
std::size_t utf8_length(std::string_view bytes, std::uint32_t& code) {
    // Reads the first byte unchecked, so the caller must pass at least one byte. `code` may be
    // left half built when the result is 0 and means something only with a non-zero length.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    // C0 and C1 are left out because they could only begin an overlong form, and F5 upwards
    // because they would pass 0x10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, code = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, code = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, code = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // The minimum catches overlong forms the lead byte lets through: E0 80 AF decodes to 0x2F,
    // below 0x800. ED A0 80 decodes to 0xD800, a surrogate, and is refused too.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Where a string sequence (OSC, DCS, ...) starting at `from` ends: after its
// BEL or ESC \, or at the end of the stream.
std::size_t end_of_string_sequence(std::string_view output, std::size_t from) {
    for (std::size_t i = from; i < output.size(); ++i) {
        if (output[i] == '\a') return i + 1;
        // An ESC followed by anything but a backslash counts as part of the string, so the search
        // goes on past it.
        if (output[i] == esc && i + 1 < output.size() && output[i + 1] == '\\') return i + 2;
    }
    return output.size();
}

}  // namespace

std::string escaped(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, bytes from 128 up are negative and would index hex out of range
        // without this conversion.
        const auto b = static_cast<unsigned char>(c);
        // The backslash is escaped as well, as \x5c, so that literal text reading \x1b cannot be
        // mistaken for an escaped ESC byte.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::vector<ForeignControl> foreign_controls(std::string_view output) {
    std::vector<ForeignControl> found;
    auto report = [&](std::size_t at, std::size_t length, std::string what) {
        found.push_back({at, std::move(what), escaped(output.substr(at, length))});
    };
    std::size_t i = 0;
    while (i < output.size()) {
        const auto b = static_cast<unsigned char>(output[i]);
        if (b == static_cast<unsigned char>(esc)) {
            if (i + 1 >= output.size()) {
                report(i, 1, "unfinished escape");
                break;
            }
            const char kind = output[i + 1];
            if (kind == '[') {
                // For ESC [ 5;12r at offset 0, j runs from 2 to 6, the parameters are "5;12", the
                // final byte is the r at 6, and scanning resumes at 7.
                std::size_t j = i + 2;
                while (j < output.size() && output[j] >= 0x30 && output[j] <= 0x3F) ++j;
                const std::size_t parameters_end = j;
                while (j < output.size() && output[j] >= 0x20 && output[j] <= 0x2F) ++j;
                if (j >= output.size() || output[j] < 0x40 || output[j] > 0x7E) {
                    report(i, j - i, "malformed control sequence");
                    // Resumes at the byte that broke the sequence, so an ESC or control code there
                    // is still judged by itself. j is at least i + 2, so the loop moves on.
                    i = j;
                    continue;
                }
                const auto parameters = output.substr(i + 2, parameters_end - i - 2);
                const auto intermediates = output.substr(parameters_end, j - parameters_end);
                if (!is_renderer_csi(parameters, intermediates, output[j])) {
                    report(i, j + 1 - i, "control sequence the renderer never sends");
                }
                i = j + 1;
            } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
                // These are reported whatever they hold. One without an end takes the rest of the
                // stream as a single finding.
                const std::size_t end = end_of_string_sequence(output, i + 2);
                report(i, end - i, kind == ']' ? "operating system command" : "string sequence");
                i = end;
            } else if (kind == '(' && i + 2 < output.size() && output[i + 2] == 'B') {
                i += 3;  // the plain character set
            } else if (kind == '=' || kind == '>') {
                i += 2;  // keypad mode
            } else {
                report(i, 2, "escape sequence the renderer never sends");
                i += 2;
            }
        } else if (b < 0x20 || b == 0x7F) {
            if (b != '\r' && b != '\n' && b != '\b' && b != 0x0F) {
                report(i, 1, b == 7 ? "bell" : "control character");
            }
            ++i;
        } else if (b < 0x80) {
            ++i;
        } else {
            std::uint32_t code = 0;
            const std::size_t length = utf8_length(output.substr(i), code);
            if (length == 0) {
                report(i, 1, "byte that is not UTF-8 text");
                // Moves on by one byte only, so a good character right after a bad byte is still
                // recognised; C0 AF gives two findings.
                ++i;
            } else {
                // C2 9B is well-formed UTF-8 for 0x9B, the one-character form of ESC [, so the
                // decoded code point has to be tested as well. A raw 9B byte already fails in
                // utf8_length.
                if (code >= 0x80 && code <= 0x9F) report(i, length, "C1 control");
                i += length;
            }
        }
    }
    return found;
}

}  // namespace tamborix::reliability
