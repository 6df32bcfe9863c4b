#include "exchange/copy_numbers.h"

#include <algorithm>

namespace tamborix {
namespace {

constexpr std::size_t block_bits = 14;
constexpr std::size_t block_size = std::size_t{1} << block_bits;
// The recent set stays a small part of the sorted keys, so that each key is
// moved by the merges a bounded number of times in all.
constexpr std::size_t least_recent_limit = 1024;
constexpr std::size_t sorted_per_recent = 32;
// 2^23 bits: a million keys leave about one bit in nine set.
constexpr std::size_t seen_bit_bits = 23;
constexpr std::size_t seen_bit_count = std::size_t{1} << seen_bit_bits;

// A slot from the key's bits, the low ones well mixed even when the keys
// differ only in their high ones.
std::size_t slot_of(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
}

// The filter's bit from the key's high bits after a multiplication, apart
// from the bits that choose a slot of the recent set.
std::size_t seen_bit_of(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> (64 - seen_bit_bits));
}

}  // namespace

int CopyNumbers::next(std::uint64_t key) {
    if (key == 0) return ++m_zero_copies;
    if (!maybe_seen(key)) {
        mark_seen(key);
        add_recent(key);
        return 1;
    }
    if (const auto repeated = m_repeated.find(key); repeated != m_repeated.end())
        return ++repeated->second;
    if (in_recent(key) || in_sorted(key)) {
        m_repeated.emplace(key, 2);
        return 2;
    }
    mark_seen(key);
    add_recent(key);
    return 1;
}

bool CopyNumbers::maybe_seen(std::uint64_t key) const {
    if (m_seen_bits.empty()) return false;
    const std::size_t bit = seen_bit_of(key);
    return (m_seen_bits[bit / 64] >> (bit % 64)) & 1;
}

void CopyNumbers::mark_seen(std::uint64_t key) {
    if (m_seen_bits.empty()) m_seen_bits.resize(seen_bit_count / 64);
    const std::size_t bit = seen_bit_of(key);
    m_seen_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

std::uint64_t& CopyNumbers::sorted_at(std::size_t index) const {
    return m_blocks[index >> block_bits][index & (block_size - 1)];
}

bool CopyNumbers::in_sorted(std::uint64_t key) const {
    std::size_t low = 0, high = m_sorted;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (sorted_at(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < m_sorted && sorted_at(low) == key;
}

bool CopyNumbers::in_recent(std::uint64_t key) const {
    if (m_recent.empty()) return false;
    const std::size_t mask = m_recent.size() - 1;
    for (std::size_t slot = slot_of(key, mask);; slot = (slot + 1) & mask) {
        if (m_recent[slot] == key) return true;
        if (m_recent[slot] == 0) return false;
    }
}

void CopyNumbers::add_recent(std::uint64_t key) {
    if (m_recent_count == m_recent_limit) merge_recent();
    const std::size_t mask = m_recent.size() - 1;
    std::size_t slot = slot_of(key, mask);
    while (m_recent[slot] != 0) slot = (slot + 1) & mask;
    m_recent[slot] = key;
    ++m_recent_count;
}

void CopyNumbers::merge_recent() {
    // The recent keys gathered at the front of their own slots and sorted
    // there: a merge allocates nothing but the room the sorted keys grow by.
    const auto recent = m_recent.begin();
    const auto recent_end = std::remove(m_recent.begin(), m_recent.end(), std::uint64_t{0});
    std::sort(recent, recent_end);

    // From the end backwards, into the room the new keys take after the old.
    const std::size_t added = static_cast<std::size_t>(recent_end - recent);
    const std::size_t total = m_sorted + added;
    while (m_blocks.size() * block_size < total)
        m_blocks.push_back(std::make_unique<std::uint64_t[]>(block_size));
    std::size_t old_end = m_sorted, new_end = added, to = total;
    while (new_end > 0) {
        if (old_end > 0 && sorted_at(old_end - 1) > recent[new_end - 1])
            sorted_at(--to) = sorted_at(--old_end);
        else
            sorted_at(--to) = recent[--new_end];
    }
    m_sorted = total;

    m_recent_limit = std::max(least_recent_limit, m_sorted / sorted_per_recent);
    std::size_t slots = std::max<std::size_t>(m_recent.size(), 1);
    while (slots < 2 * m_recent_limit) slots *= 2;
    if (slots != m_recent.size()) {
        m_recent = std::vector<std::uint64_t>();  // freed before the larger is made
        m_recent.resize(slots);
    }
    std::fill(m_recent.begin(), m_recent.end(), std::uint64_t{0});
    m_recent_count = 0;
}

}  // namespace tamborix
