// The console's video chip: eight registers at 0x2000-0x2007 of the
// processor's map, mirrored every 8 bytes up to 0x3FFF, the frame's timing,
// and the picture it draws.
//
//   0  control (write)   bit 7: an NMI at the start of each vertical blank;
//                        bit 5: 8x16 sprites; bit 4: the background's
//                        pattern table at 0x1000; bit 3: the 8x8 sprites'
//                        at 0x1000; bit 2: the data port steps the address
//                        by 32, else 1; bits 1-0: the name table scrolled to
//   1  mask (write)      bit 4: sprites shown, bit 3: the background; bits
//                        2 and 1: each also in the leftmost 8 dots; bit 0:
//                        grey
//   2  status (read)     bit 7: in vertical blank since it began, unless read
//                        since; bit 6: sprite 0's first opaque dot met the
//                        background's in this frame; bit 5: a line had more
//                        than 8 sprites (found as the chip finds them, its
//                        false hits and misses included). The read clears
//                        bit 7 and the address latch
//   3  sprite address (write)  4  sprite data (read and write, then +1)
//   5  scroll (write twice: X, then Y)
//   6  address (write twice, high byte first), 14 bits
//   7  data: reads and writes at the address, then steps it. A read gives
//      the byte the read before it fetched (the chip's one-byte buffer),
//      but the palette at once.
//
// The scroll and the address share the chip's registers as on the chip (the
// address being drawn from, its reload and the fine X scroll), so a
// program's split screen works as it does on the console.
//
// The chip's own address space: 0x0000-0x1FFF the board's video memory
// (the character sets, two pattern tables), 0x2000-0x3EFF the console's
// 2 KB of name table memory, mirrored every 0x800 (tables 0 and 1 side by
// side), 0x3F00-0x3FFF the 32-byte palette, mirrored, with the sprites'
// entries 0x10, 0x14, 0x18 and 0x1C the background's 0x00, 0x04, 0x08, 0x0C.
//
// Timing, in processor cycles from power-on: a frame every 29781 (262 lines
// of 341 dots, three dots to a cycle), vertical blank from cycle 27394 of a
// frame to 29667, where the sprite flags clear too. Visible lines 0-239.
//
// Drawing is line by line and lazy: CatchUp() takes each line as its time
// comes, with the registers and memories as they are at the line's start,
// and every register access catches up first, so what a program writes
// between lines shows from the next line. A line's dots are drawn only
// while someone watches (Watch()); otherwise only what a program can see of
// it is worked out: sprite 0's hit, the sprite overflow, the scroll moving
// down the frame.
//
// Not modelled: the odd frame's short line, changes in the middle of a line
// (they take effect from the next), the colour emphasis bits, sprite memory
// decay, and what the write-only registers read (0).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "board/game_console/board_memory.h"
#include "board/game_console/picture.h"

namespace board {

class VideoChip {
 public:
  static constexpr uint64_t kFrameCycles = 29781;
  static constexpr uint64_t kVblankStart = 27394;
  static constexpr uint64_t kVblankEnd = 29667;
  static constexpr int kDotsPerLine = 341;
  static constexpr int kVisibleLines = 240;

  explicit VideoChip(std::span<uint8_t, kMemorySize> video_memory) : video_(video_memory) {}

  // A register read at processor cycle `now` (bits 0-2 of the address).
  uint8_t Read(uint16_t address, uint64_t now);
  // What that read would give, without its effects on the registers.
  uint8_t Peek(uint16_t address, uint64_t now);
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

  // The console's reset button: control, mask, scroll and the write latch
  // cleared (no NMI, nothing shown), memories and sprites kept, as on the
  // console.
  void Reset();

  // Takes every line and vertical blank up to `now`.
  void CatchUp(uint64_t now);
  // The start of a vertical blank that came while the NMI was on, not yet
  // handed to the processor; false when there is none.
  bool TakeNmi(uint64_t& at);

  // The next whole frame is drawn into picture(); picture_ready() once it is.
  void Watch() {
    watch_requested_ = true;
    picture_ready_ = false;
  }
  bool picture_ready() const { return picture_ready_; }
  const Picture& picture() const { return picture_; }
  // The frame the registers and memories would give now, drawn at once:
  // the picture of a console whose processor does not run.
  void DrawStill(Picture& picture);

 private:
  static constexpr uint8_t kControlNmi = 0x80;
  static constexpr uint8_t kControlTallSprites = 0x20;
  static constexpr uint8_t kControlBackgroundTable = 0x10;
  static constexpr uint8_t kControlSpriteTable = 0x08;
  static constexpr uint8_t kControlStep32 = 0x04;
  static constexpr uint8_t kMaskSprites = 0x10;
  static constexpr uint8_t kMaskBackground = 0x08;
  static constexpr uint8_t kMaskSpritesLeft = 0x04;
  static constexpr uint8_t kMaskBackgroundLeft = 0x02;
  static constexpr uint8_t kMaskGrey = 0x01;
  static constexpr uint8_t kStatusVblank = 0x80;
  static constexpr uint8_t kStatusSpriteZeroHit = 0x40;
  static constexpr uint8_t kStatusSpriteOverflow = 0x20;
  static constexpr uint64_t kNotThisFrame = UINT64_MAX;

  // What CatchUp() takes in each frame, in order: the visible lines, the
  // vertical blank's start, the pre-render line's reload of the scroll.
  static constexpr int kVblankStep = kVisibleLines;
  static constexpr int kReloadStep = kVisibleLines + 1;
  static constexpr int kStepsPerFrame = kVisibleLines + 2;
  static uint64_t StepCycle(uint64_t frame, int step);
  // The cycle in `frame` at which the dot `dot` of line `line` is drawn.
  static uint64_t DotCycle(uint64_t frame, int line, int dot);

  bool Rendering() const { return (mask_ & (kMaskBackground | kMaskSprites)) != 0; }
  bool VblankFlag(uint64_t now) const {
    return InVblank(now) && flag_cleared_in_frame_ != now / kFrameCycles;
  }
  uint8_t Status(uint64_t now) const;
  uint8_t& At(uint16_t address);
  void StepAddress() { address_ = static_cast<uint16_t>(address_ + ((control_ & kControlStep32) != 0 ? 32 : 1)); }

  // video_chip_lines.cpp: one line, drawn into `row` when it is not null;
  // the x of sprite 0's hit on it, or -1.
  int Line(int line, uint8_t* row);
  // The background's colour index (0-15, 0 transparent) at each dot of the line.
  void BackgroundLine(std::array<uint8_t, kPictureWidth>& dots) const;
  // Sprite 0's colour index at each dot of `line` (0 transparent).
  void SpriteZeroLine(int line, std::array<uint8_t, kPictureWidth>& dots) const;
  // The sprites' colour index (0x10-0x1F, 0 transparent) and priority at each dot.
  void SpriteLine(int line, std::array<uint8_t, kPictureWidth>& dots, std::array<bool, kPictureWidth>& behind) const;
  // The dot of `line` at which the chip's evaluation for the next line
  // finds a ninth sprite, or -1.
  int OverflowDot(int line) const;
  int SpriteHeight() const { return (control_ & kControlTallSprites) != 0 ? 16 : 8; }
  // A sprite row's two pattern bytes, flips applied: bit 7 the leftmost dot.
  uint16_t SpritePattern(const uint8_t* sprite, int row) const;
  // The address's vertical step at the end of a line, and its horizontal reload.
  void NextLine();

  std::span<uint8_t, kMemorySize> video_;
  std::array<uint8_t, 0x800> name_tables_{};
  std::array<uint8_t, 0x20> palette_{};
  std::array<uint8_t, 0x100> sprites_{};
  uint8_t control_ = 0;
  uint8_t mask_ = 0;
  uint8_t sprite_address_ = 0;
  // The chip's address (drawn from while it renders), its reload (what the
  // scroll and address writes build), the fine X scroll and the write latch.
  uint16_t address_ = 0;
  uint16_t reload_ = 0;
  uint8_t fine_x_ = 0;
  bool latch_ = false;  // the next address or scroll write is the second
  uint8_t buffer_ = 0;
  uint64_t flag_cleared_in_frame_ = UINT64_MAX;

  // CatchUp()'s place: the frame and its next step.
  uint64_t frame_ = 0;
  int step_ = 0;
  uint64_t next_step_at_ = 0;
  // This frame's sprite flags: the cycle each was set at, or kNotThisFrame.
  uint64_t sprite_zero_hit_at_ = kNotThisFrame;
  uint64_t sprite_overflow_at_ = kNotThisFrame;
  uint64_t flags_frame_ = 0;
  bool nmi_waiting_ = false;
  uint64_t nmi_at_ = 0;

  bool watch_requested_ = false;
  bool drawing_ = false;  // this frame is drawn into picture_
  bool picture_ready_ = false;
  Picture picture_{};
};

}  // namespace board
