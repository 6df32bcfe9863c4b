#include "store/month_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tamborix {

namespace {

constexpr std::size_t longest_passed_field = 254;

// The double quotes of the data, in order. They are found 64 bytes at a
// time into a mask, so that finding one does not wait for the one before.
class QuoteStream {
  public:
    QuoteStream(const char* from, const char* end)
        : m_window(from), m_end(end), m_mask(mask_at(from)) {}

    // The next quote, when there is one before `limit` (at most the end).
    const char* next(const char* limit) {
        while (m_mask == 0) {
            m_window += window;
            if (m_window >= limit) return nullptr;
            m_mask = mask_at(m_window);
        }
        const char* const quote = m_window + std::countr_zero(m_mask);
        if (quote >= limit) return nullptr;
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
bool followed_by(const char* quote, const char* end, char a, char b) {
    return end - quote >= 3 && quote[1] == a && quote[2] == b;
}

// Whether the date from `date` to `date_end` begins with `month`: its first
// two bytes, or the whole date when it is shorter, equal `month`. Compared
// byte by byte, as a call out for one or two bytes costs more than the rest
// of the record's test.
bool is_month(const char* date, const char* date_end, std::string_view month) {
    const std::ptrdiff_t length = date_end - date;
    switch (month.size()) {
        case 0:
            return length == 0;
        case 1:
            return length == 1 && date[0] == month[0];
        case 2:
            return length >= 2 && date[0] == month[0] && date[1] == month[1];
        default:
            return false;
    }
}

}  // namespace

std::size_t pass_records_outside_month(std::string_view data, bool ends_data, std::size_t from,
                                       std::string_view month) {
    const char* const begin = data.data();
    const char* const end = begin + data.size();
    const char* record = begin + from;
    if (record >= end) return from;
    QuoteStream quotes(record, end);
    // The closing quote of a field whose bytes start at `field`, if the
    // field is short enough to be read whole.
    const auto closing_quote = [&](const char* field) {
        return quotes.next(field + std::min<std::ptrdiff_t>(end - field, longest_passed_field + 1));
    };
    // A record's quotes are, in order: its opening quote, the closing and
    // opening quotes around each of the two commas, and its closing quote.
    while (record < end && *record == '"') {
        quotes.next(end);  // the opening quote, at `record`
        const char* const name_end = closing_quote(record + 1);
        if (name_end == nullptr || !followed_by(name_end, end, ',', '"')) break;
        const char* const date = quotes.next(end) + 1;
        const char* const date_end = closing_quote(date);
        if (date_end == nullptr || !followed_by(date_end, end, ',', '"')) break;
        const char* const occasion_end = closing_quote(quotes.next(end) + 1);
        if (occasion_end == nullptr || !followed_by(occasion_end, end, '\r', '\n')) break;
        // More line feeds would belong to this line end, and bytes not seen
        // yet might be such line feeds: the reader takes those lines.
        const char* const next = occasion_end + 3;
        if (next == end ? !ends_data : *next == '\n') break;
        if (is_month(date, date_end, month)) break;
        record = next;
    }
    return static_cast<std::size_t>(record - begin);
}

}  // namespace tamborix
