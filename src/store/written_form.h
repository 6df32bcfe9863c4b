// Records in the form the program writes them,
//   "name","date","occasion" CR LF
// with each field at most 254 bytes long and free of double quotes: such a
// record reads back as exactly the bytes between its quotes, so its fields
// can be judged on the raw bytes. Every other form is left to the reader.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "store/record_grammar.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tamborix {

namespace written_form {

inline constexpr std::size_t longest_field = max_stored_field;

// The double quotes of the data, in order. They are found 64 bytes at a
// time into a mask, so that finding one does not wait for the one before.
class QuoteStream {
  public:
    QuoteStream(const char* from, const char* end)
        : m_window(from), m_end(end), m_mask(mask_at(from)) {}

    // Passes over the next quote, which the caller knows is there.
    void skip() {
        while (m_mask == 0) {
            m_window += window;
            m_mask = mask_at(m_window);
        }
        m_mask &= m_mask - 1;
    }

    // The next quote, looked for no further than the window holding
    // `limit` (at most the end): nothing when there is none up to there. A
    // quote at or past `limit` may come back; the caller judges its place.
    const char* next(const char* limit) {
        while (m_mask == 0) {
            m_window += window;
            if (m_window >= limit) return nullptr;
            m_mask = mask_at(m_window);
        }
        const char* const quote = m_window + std::countr_zero(m_mask);
        m_mask &= m_mask - 1;
        return quote;
    }

  private:
    static constexpr std::ptrdiff_t window = 64;

    // Bit i set when byte i of the window is a quote.
    std::uint64_t mask_at(const char* p) const {
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        if (m_end - p >= window) {
            const __m128i quote = _mm_set1_epi8('"');
            for (int i = 0; i < 4; ++i) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
                const auto hits =
                    static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
                mask |= static_cast<std::uint64_t>(hits) << (16 * i);
            }
            return mask;
        }
#endif
        const std::ptrdiff_t n = std::min(window, m_end - p);
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (p[i] == '"') mask |= std::uint64_t{1} << i;
        return mask;
    }

    const char* m_window;  // the mask's first byte
    const char* m_end;
    std::uint64_t m_mask;  // the quotes of the window not handed out yet
};

// Whether `quote` is followed by the two bytes a and b.
inline bool followed_by(const char* quote, const char* end, char a, char b) {
    return end - quote >= 3 && quote[1] == a && quote[2] == b;
}

}  // namespace written_form

// From offset `from` in `data`, passes over records in the written form
// for which `passes(name, date)` holds (or `passes(line, name, date,
// occasion)`, the whole line with its line end). Returns the offset of the first
// record not passed: one `passes` refuses, one in another form, or one
// whose line end is not followed by a byte of `data` or the end of data.
// `data` holds no byte 26; `ends_data` says that the end of data follows it
// (a byte 26, or the file's end), rather than bytes not yet seen.
template <typename Passes>
std::size_t pass_written_records(std::string_view data, bool ends_data, std::size_t from,
                                 Passes passes) {
    using written_form::followed_by;
    const char* const begin = data.data();
    const char* const end = begin + data.size();
    const char* record = begin + from;
    if (record >= end || *record != '"') return from;
    written_form::QuoteStream quotes(record, end);
    // The closing quote of a field whose bytes start at `field`, if the
    // field is short enough to be read whole. The quote is taken first and
    // its place judged after, so that the common case compares once.
    const auto closing_quote = [&](const char* field) -> const char* {
        const char* const quote = quotes.next(
            field + std::min<std::ptrdiff_t>(end - field, written_form::longest_field + 1));
        if (quote == nullptr ||
            quote - field > static_cast<std::ptrdiff_t>(written_form::longest_field))
            return nullptr;
        return quote;
    };
    // A record's quotes are, in order: its opening quote, the closing and
    // opening quotes around each of the two commas, and its closing quote.
    while (record < end && *record == '"') {
        quotes.skip();  // the opening quote, at `record`
        const char* const name = record + 1;
        const char* const name_end = closing_quote(name);
        if (name_end == nullptr || !followed_by(name_end, end, ',', '"')) break;
        quotes.skip();  // the date's opening quote, after the comma
        const char* const date = name_end + 3;
        const char* const date_end = closing_quote(date);
        if (date_end == nullptr || !followed_by(date_end, end, ',', '"')) break;
        quotes.skip();  // the occasion's, after the second comma
        const char* const occasion_end = closing_quote(date_end + 3);
        if (occasion_end == nullptr || !followed_by(occasion_end, end, '\r', '\n')) break;
        // More line feeds would belong to this line end, and bytes not seen
        // yet might be such line feeds: the reader takes those lines.
        const char* const next = occasion_end + 3;
        if (next == end ? !ends_data : *next == '\n') break;
        const std::string_view name_bytes(name, static_cast<std::size_t>(name_end - name));
        const std::string_view date_bytes(date, static_cast<std::size_t>(date_end - date));
        if constexpr (std::is_invocable_v<Passes&, std::string_view, std::string_view,
                                          std::string_view, std::string_view>) {
            const char* const occasion = date_end + 3;
            if (!passes(
                    std::string_view(record, static_cast<std::size_t>(next - record)), name_bytes,
                    date_bytes,
                    std::string_view(occasion, static_cast<std::size_t>(occasion_end - occasion))))
                break;
        } else if (!passes(name_bytes, date_bytes)) {
            break;
        }
        record = next;
    }
    return static_cast<std::size_t>(record - begin);
}

}  // namespace tamborix
