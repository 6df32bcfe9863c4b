// One entry of the tone queue, and the fixed pitches and limits around it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamborix {

// The divisor of 1193182 Hz beyond hearing: it sounds as silence.
inline constexpr std::uint16_t silence_divisor = 36;
inline constexpr std::size_t tone_queue_capacity = 32;

struct QueuedTone {
    std::uint16_t divisor = silence_divisor;
    std::uint32_t sounding = 1;  // sound units at the pitch, at least 1
    std::uint16_t silent = 0;    // sound units of silence after it

    friend bool operator==(const QueuedTone&, const QueuedTone&) = default;
};

}  // namespace tamborix
