// Which copy of itself a key is, as keys come one after another: 1 at its
// first coming, 2 at its second, and so on. Built for a million keys and
// more: about 8 bytes for each key kept and a filter of 1 MiB, and time
// linear in the keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tamborix {

class CopyNumbers {
  public:
    // The copy number of this coming of `key`.
    int next(std::uint64_t key);

  private:
    bool in_sorted(std::uint64_t key) const;
    bool in_recent(std::uint64_t key) const;
    void add_recent(std::uint64_t key);
    void merge_recent();
    std::uint64_t& sorted_at(std::size_t index) const;

    // A bit for each key seen, at a place its bits choose: a clear bit
    // says the key is new without a search, as it is for nearly every key.
    bool maybe_seen(std::uint64_t key) const;
    void mark_seen(std::uint64_t key);
    std::vector<std::uint64_t> m_seen_bits;

    // Every key seen before the last merge, ascending, in blocks of a fixed
    // size: growing adds a block and never copies the others.
    std::vector<std::unique_ptr<std::uint64_t[]>> m_blocks;
    std::size_t m_sorted = 0;
    // The keys seen since: an open-addressing set, 0 in an empty slot, of at
    // most half its slots; merged into the sorted ones when that full.
    std::vector<std::uint64_t> m_recent;
    std::size_t m_recent_count = 0;
    std::size_t m_recent_limit = 0;
    // The key 0, which marks an empty slot, counted apart.
    int m_zero_copies = 0;
    // The keys seen more than once, by the copies seen so far: few in any
    // file of people.
    std::unordered_map<std::uint64_t, int> m_repeated;
};

}  // namespace tamborix
