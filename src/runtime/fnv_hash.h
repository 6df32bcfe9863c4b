// FNV-1a, 64 bits: what an exported event's UID is made of, and the
// checksum of the add's redo record. Fed in pieces, one after the other, it
// gives what the whole gives.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamborix {

inline constexpr std::uint64_t fnv1a_basis = 0xcbf29ce484222325ULL;

inline constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = fnv1a_basis) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace tamborix
