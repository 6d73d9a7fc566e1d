// The console's video chip, as far as a program reaches it: eight registers
// at 0x2000-0x2007 of the processor's map, mirrored every 8 bytes up to
// 0x3FFF, and the frame's timing.
//
//   0  control (write)   bit 7: an NMI at the start of each vertical blank;
//                        bit 2: the data port steps the address by 32, else 1
//   1  mask (write)      nothing is drawn: ignored
//   2  status (read)     bit 7: in vertical blank since it began, unless read
//                        since; the read clears it and the address latch
//   3  sprite address (write)  4  sprite data (read and write, then +1)
//   5  scroll (write twice)    only its turn of the address latch
//   6  address (write twice, high byte first), 14 bits
//   7  data: reads and writes at the address, then steps it. A read gives
//      the byte the read before it fetched (the chip's one-byte buffer),
//      but the palette at once.
//
// The chip's own address space: 0x0000-0x1FFF the board's video memory
// (the character sets, bank 0), 0x2000-0x3EFF the console's 2 KB of name
// table memory, mirrored every 0x800, 0x3F00-0x3FFF the 32-byte palette,
// mirrored. The PC reaches the board's video memory through the memory
// frames and the debugger's V commands, the processor only through here.
//
// Timing, in processor cycles from power-on: a frame every 29781 (262 lines
// of 341 dots, three dots to a cycle), vertical blank from cycle 27394 of a
// frame to 29667.
//
// Not modelled: drawing anything, the sprite zero hit and sprite overflow
// bits (read 0), the odd frame's short line, the palette's mirrors of its
// entries 0x10/0x14/0x18/0x1C, scrolling, and what the write-only registers
// read (0).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "board/game_console/board_memory.h"

namespace board {

class VideoChip {
 public:
  static constexpr uint64_t kFrameCycles = 29781;
  static constexpr uint64_t kVblankStart = 27394;
  static constexpr uint64_t kVblankEnd = 29667;

  explicit VideoChip(std::span<uint8_t, kMemorySize> video_memory) : video_(video_memory) {}

  // A register read at processor cycle `now` (bits 0-2 of the address).
  uint8_t Read(uint16_t address, uint64_t now);
  // What that read would give, without its side effects.
  uint8_t Peek(uint16_t address, uint64_t now) const;
  // A register write; true when it raises an NMI at once (switched on in
  // the middle of a vertical blank whose flag is still set).
  bool Write(uint16_t address, uint8_t value, uint64_t now);

  bool nmi_enabled() const { return (control_ & kControlNmi) != 0; }
  // The first cycle at or after `now` at which a vertical blank starts.
  static uint64_t NextVblankStart(uint64_t now);
  static bool InVblank(uint64_t now) {
    const uint64_t phase = now % kFrameCycles;
    return phase >= kVblankStart && phase < kVblankEnd;
  }

 private:
  static constexpr uint8_t kControlNmi = 0x80;
  static constexpr uint8_t kControlStep32 = 0x04;
  static constexpr uint8_t kStatusVblank = 0x80;

  bool VblankFlag(uint64_t now) const {
    return InVblank(now) && flag_cleared_in_frame_ != now / kFrameCycles;
  }
  uint8_t& At(uint16_t address);

  std::span<uint8_t, kMemorySize> video_;
  std::array<uint8_t, 0x800> name_tables_{};
  std::array<uint8_t, 0x20> palette_{};
  std::array<uint8_t, 0x100> sprites_{};
  uint8_t control_ = 0;
  uint8_t sprite_address_ = 0;
  uint16_t address_ = 0;
  bool latch_ = false;  // the next address or scroll write is the second
  uint8_t buffer_ = 0;
  uint64_t flag_cleared_in_frame_ = UINT64_MAX;
};

}  // namespace board
