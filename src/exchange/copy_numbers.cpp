#include "exchange/copy_numbers.h"

#include <algorithm>
#include <bit>

namespace tamborix {
namespace {

// About 16 bits a key: a million keys leave about one key in a hundred
// taken for a repeat by the end.
constexpr std::size_t bits_per_key = 16;
constexpr std::size_t least_filter_words = 64;
constexpr std::size_t most_filter_words = std::size_t{1} << 18;  // 2 MiB

// The key's bits mixed, so that keys differing only in a few bits spread.
std::uint64_t mixed(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    return key ^ (key >> 33);
}

// The filter's word from the high bits, the two bits in it from the low.
struct FilterPlace {
    std::size_t word;
    std::uint64_t bits;
};

FilterPlace filter_place(std::uint64_t key, std::size_t words) {
    const std::uint64_t m = mixed(key);
    const auto word_bits = static_cast<unsigned>(std::countr_zero(words));
    const std::size_t word = word_bits == 0 ? 0 : static_cast<std::size_t>(m >> (64 - word_bits));
    const std::uint64_t bits =
        (std::uint64_t{1} << (m & 63)) | (std::uint64_t{1} << ((m >> 6) & 63));
    return {word, bits};
}

// A candidate's slot from bits apart from those that chose its filter bits.
std::size_t slot_of(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>(mixed(key) >> 12) & mask;
}

}  // namespace

CopyNumbers::CopyNumbers(std::size_t most_keys) {
    const std::size_t wanted = most_keys / (64 / bits_per_key) + 1;
    m_filter.resize(std::clamp(std::bit_ceil(wanted), least_filter_words, most_filter_words));
}

void CopyNumbers::note(std::uint64_t key) {
    const FilterPlace place = filter_place(key, m_filter.size());
    std::uint64_t& word = m_filter[place.word];
    if ((word & place.bits) == place.bits) {
        if (find_candidate(key) == nullptr) add_candidate(key);
        return;
    }
    word |= place.bits;
}

int CopyNumbers::next(std::uint64_t key) {
    if (!m_filter.empty()) m_filter = std::vector<std::uint64_t>();  // noting is over
    if (m_candidate_count == 0) return 1;
    Candidate* const candidate = find_candidate(key);
    return candidate == nullptr ? 1 : ++candidate->copies;
}

CopyNumbers::Candidate* CopyNumbers::find_candidate(std::uint64_t key) {
    if (m_candidates.empty()) return nullptr;
    const std::size_t mask = m_candidates.size() - 1;
    for (std::size_t slot = slot_of(key, mask);; slot = (slot + 1) & mask) {
        Candidate& candidate = m_candidates[slot];
        if (!candidate.used) return nullptr;
        if (candidate.key == key) return &candidate;
    }
}

void CopyNumbers::add_candidate(std::uint64_t key) {
    if (2 * (m_candidate_count + 1) > m_candidates.size()) {
        std::vector<Candidate> old(std::max<std::size_t>(16, 2 * m_candidates.size()));
        old.swap(m_candidates);
        m_candidate_count = 0;
        for (const Candidate& candidate : old)
            if (candidate.used) add_candidate(candidate.key);
    }
    const std::size_t mask = m_candidates.size() - 1;
    std::size_t slot = slot_of(key, mask);
    while (m_candidates[slot].used) slot = (slot + 1) & mask;
    m_candidates[slot] = {key, 0, true};
    ++m_candidate_count;
}

}  // namespace tamborix
