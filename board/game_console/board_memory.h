// What the game console shares with the board around it: the board's clock
// and its two memories, which the console's processor and video chip reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace board {

// Nanoseconds on the caller's clock, virtual or monotonic wall time.
using Nanos = int64_t;
inline constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
inline constexpr Nanos kMillisecond = 1'000'000;

// Each memory is a 64 KB space addressed by the 16-bit address of a frame.
inline constexpr size_t kMemorySize = 0x10000;

enum class MemorySpace : uint8_t { kProgram, kVideo };

}  // namespace board
