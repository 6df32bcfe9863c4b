// Which copy of itself a key is, as keys come one after another: 1 at its
// first coming, 2 at its second, and so on. The keys are gone through
// twice: first each is noted, then the same keys in the same order are
// numbered. Noting finds the keys that may come again (a filter of a few
// bits a key); numbering counts only those, exactly. Built for a million
// keys and more: a filter of at most 2 MiB while noting, and a slot for
// each key that repeats or that the filter took for a repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamborix {

class CopyNumbers {
  public:
    // `most_keys` sizes the filter; more keys are numbered as exactly.
    explicit CopyNumbers(std::size_t most_keys);

    // The first time through: every key, in order.
    void note(std::uint64_t key);
    // The second: the copy number of this coming of `key`. Keys not noted
    // count as coming once.
    int next(std::uint64_t key);

  private:
    struct Candidate {
        std::uint64_t key = 0;
        int copies = 0;  // counted while numbering
        bool used = false;
    };
    Candidate* find_candidate(std::uint64_t key);
    void add_candidate(std::uint64_t key);

    // Two bits of one word for each key noted: both set says it may have
    // come before.
    std::vector<std::uint64_t> m_filter;
    // The keys the filter took for repeats: an open-addressing set of at
    // most half its slots, a power of two.
    std::vector<Candidate> m_candidates;
    std::size_t m_candidate_count = 0;
};

}  // namespace tamborix
