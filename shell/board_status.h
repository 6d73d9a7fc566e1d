// The board's status byte: what the console is doing, as the PC reads its bits.
#pragma once

#include <cstdint>

namespace shell {

using BoardStatus = uint8_t;

inline constexpr BoardStatus StatusPaging = 0x01;          // paging / more colours on
inline constexpr BoardStatus StatusDebugCode = 0x04;       // the debug monitor is loaded
inline constexpr BoardStatus StatusHalted = 0x10;          // a program is halted
inline constexpr BoardStatus StatusRunning = 0x20;         // a program is running
inline constexpr BoardStatus StatusGraphicsEditor = 0x40;  // the graphics editor runs
inline constexpr BoardStatus StatusSoundTool = 0x80;       // the sound tool runs

// Bits 0, 1 and 3 survive a load; what was loaded before does not.
constexpr BoardStatus KeepStatusBits(BoardStatus status) { return status & 0x0B; }

}  // namespace shell
