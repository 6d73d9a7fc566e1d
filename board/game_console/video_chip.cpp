/*
 * Advances the chip through a fixed sequence of steps per frame and answers register accesses
 * against that timeline. Read, Peek and Write call CatchUp first, so a change affects only steps
 * that have not been taken yet. Scroll and address writes build reload_, from which address_ is
 * refilled at the pre-render step, in part after each rendered line, and by the second address
 * write. An NMI reaches the caller either through TakeNmi, for a blank that CatchUp passed, or
 * through the result of Write.
 */
#include "board/game_console/video_chip.h"

namespace board {
namespace {

enum Register : uint8_t {
  kControl = 0,
  kMask = 1,
  kStatus = 2,
  kSpriteAddress = 3,
  kSpriteData = 4,
  kScroll = 5,
  kAddress = 6,
  kData = 7,
};

constexpr uint16_t kAddressMask = 0x3FFF;
constexpr uint16_t kPaletteStart = 0x3F00;

// The parts of the chip's address: fine Y, the name table, coarse Y, coarse X.
constexpr uint16_t kNameTableBits = 0x0C00;
constexpr uint16_t kCoarseXBits = 0x001F;
constexpr uint16_t kFineYBits = 0x7000;

// The pre-render line (261) reloads the scroll's vertical part from dot 280.
constexpr int kPreRenderLine = 261;
constexpr int kReloadDot = 280;

}  // namespace

uint64_t VideoChip::NextVblankStart(uint64_t now) {
  const uint64_t frame_start = now - now % kFrameCycles;
  const uint64_t start = frame_start + kVblankStart;
  // A `now` of 27394 is returned as it is; 27395 gives 27394 + 29781 = 57175.
  return start >= now ? start : start + kFrameCycles;
}

uint64_t VideoChip::DotCycle(uint64_t frame, int line, int dot) {
  return frame * kFrameCycles + static_cast<uint64_t>(line * kDotsPerLine + dot + 2) / 3;
}

uint64_t VideoChip::StepCycle(uint64_t frame, int step) {
  if (step < kVisibleLines) return DotCycle(frame, step, 0);
  if (step == kVblankStep) return frame * kFrameCycles + kVblankStart;
  return DotCycle(frame, kPreRenderLine, kReloadDot);
}

void VideoChip::CatchUp(uint64_t now) {
  // After a spell in which nobody looked (the processor held), only the
  // last frame before `now` is worked through; what came before it is gone,
  // its NMIs with it.
  if (now >= next_step_at_ + 2 * kFrameCycles) {
    frame_ = now / kFrameCycles - 1;
    step_ = 0;
    next_step_at_ = StepCycle(frame_, step_);
    nmi_waiting_ = false;
    // Stands in for the pre-render reload of the frame that was skipped.
    if (Rendering()) address_ = reload_;
  }
  while (next_step_at_ <= now) {
    const uint64_t at = next_step_at_;
    if (step_ == 0) {
      // Ties the two hit times to their frame, so Status can ignore them once another frame has
      // begun.
      flags_frame_ = frame_;
      sprite_zero_hit_at_ = kNotThisFrame;
      sprite_overflow_at_ = kNotThisFrame;
    }
    if (step_ < kVisibleLines) {
      uint8_t* row = drawing_ ? &picture_[static_cast<size_t>(step_) * kPictureWidth] : nullptr;
      if (!Rendering()) {
        if (row != nullptr) std::fill(row, row + kPictureWidth, palette_[0]);
      } else {
        const int hit = Line(step_, row);
        // Only the frame's first hit is kept. The recorded cycle may lie after `now`, since a line
        // is worked out whole at its start; Status compares the two, so the flag appears in its
        // time.
        if (hit >= 0 && sprite_zero_hit_at_ == kNotThisFrame) sprite_zero_hit_at_ = DotCycle(frame_, step_, hit + 1);
        const int overflow = OverflowDot(step_);
        if (overflow >= 0 && sprite_overflow_at_ == kNotThisFrame) {
          sprite_overflow_at_ = DotCycle(frame_, step_, overflow);
        }
        // Comes after the line is worked out, as Line needs the address the line starts with.
        NextLine();
      }
    } else if (step_ == kVblankStep) {
      // An NMI not yet taken keeps its own start time; a later blank does not replace it.
      if (nmi_enabled() && !nmi_waiting_) {
        nmi_waiting_ = true;
        nmi_at_ = at;
      }
      // Drawing is switched on at the reload step only, so by now all 240 lines are in the
      // picture.
      if (drawing_) {
        drawing_ = false;
        picture_ready_ = true;
      }
    } else {
      if (Rendering()) address_ = reload_;
      // The next frame is the one drawn, from its first line.
      if (watch_requested_) {
        watch_requested_ = false;
        picture_ready_ = false;
        drawing_ = true;
      }
    }
    if (++step_ == kStepsPerFrame) {
      step_ = 0;
      ++frame_;
    }
    next_step_at_ = StepCycle(frame_, step_);
  }
}

// The address, the sprite address and CatchUp's place in the frame are left alone, so the timing
// runs on unbroken.
void VideoChip::Reset() {
  control_ = 0;
  mask_ = 0;
  reload_ = 0;
  fine_x_ = 0;
  latch_ = false;
  buffer_ = 0;
  nmi_waiting_ = false;
}

bool VideoChip::TakeNmi(uint64_t& at) {
  if (!nmi_waiting_) return false;
  nmi_waiting_ = false;
  at = nmi_at_;
  return true;
}

void VideoChip::NextLine() {
  // Fine Y counts the 8 rows of a tile in bits 12-14; coarse Y moves on only after row 7. Thirty
  // tile rows of 8 make the 240 lines, hence the wrap at 29.
  if ((address_ & kFineYBits) != kFineYBits) {
    address_ = static_cast<uint16_t>(address_ + 0x1000);
  } else {
    address_ &= static_cast<uint16_t>(~kFineYBits);
    unsigned coarse_y = (address_ >> 5) & 0x1F;
    if (coarse_y == 29) {
      coarse_y = 0;
      address_ ^= 0x0800;  // on into the name table below
    } else if (coarse_y == 31) {
      coarse_y = 0;  // past the attributes: wraps in the same table
    } else {
      ++coarse_y;
    }
    address_ = static_cast<uint16_t>((address_ & ~0x03E0) | coarse_y << 5);
  }
  constexpr uint16_t kHorizontal = 0x0400 | kCoarseXBits;
  // Brings back coarse X and the horizontal name table bit, so a scroll X written between lines
  // shows on the next one.
  address_ = static_cast<uint16_t>((address_ & ~kHorizontal) | (reload_ & kHorizontal));
}

void VideoChip::DrawStill(Picture& picture) {
  const uint16_t address = address_;
  // Begins as the pre-render reload would. The address is put back at the end and no flag or step
  // is touched, so the running timeline does not notice the still.
  address_ = reload_;
  for (int line = 0; line < kVisibleLines; ++line) {
    uint8_t* row = &picture[static_cast<size_t>(line) * kPictureWidth];
    if (!Rendering()) {
      std::fill(row, row + kPictureWidth, palette_[0]);
      continue;
    }
    Line(line, row);
    NextLine();
  }
  address_ = address;
}

uint8_t& VideoChip::At(uint16_t address) {
  address &= kAddressMask;
  if (address < 0x2000) return video_[address];
  if (address < kPaletteStart) return name_tables_[address % name_tables_.size()];
  // The sprites' transparent entries are the background's.
  const auto entry = static_cast<uint8_t>(address % palette_.size());
  // Address 0x3F14 gives entry 0x14, whose bits under 0x13 are 0x10, so it lands on entry 0x04;
  // 0x15 stays itself.
  return palette_[(entry & 0x13) == 0x10 ? entry & 0x0F : entry];
}

uint8_t VideoChip::Status(uint64_t now) const {
  uint8_t status = VblankFlag(now) ? kStatusVblank : 0x00;
  if (flags_frame_ == now / kFrameCycles && now % kFrameCycles < kVblankEnd) {
    if (now >= sprite_zero_hit_at_) status |= kStatusSpriteZeroHit;
    if (now >= sprite_overflow_at_) status |= kStatusSpriteOverflow;
  }
  return status;
}

uint8_t VideoChip::Read(uint16_t address, uint64_t now) {
  CatchUp(now);
  switch (address & 7) {
    case kStatus: {
      const uint8_t status = Status(now);
      // Storing the frame's number instead of a flag means nothing has to be reset for the next
      // blank. The status is taken before this, so the read that clears the bit still sees it.
      if (InVblank(now)) flag_cleared_in_frame_ = now / kFrameCycles;
      latch_ = false;
      return status;
    }
    case kSpriteData:
      return sprites_[sprite_address_];
    case kData: {
      const uint16_t at = address_ & kAddressMask;
      const uint8_t fetched = At(at);
      // Below the palette, the first read after setting an address gives the old buffer, and the
      // second gives that address's byte.
      const uint8_t given = at >= kPaletteStart ? fetched : buffer_;
      buffer_ = fetched;
      StepAddress();
      return given;
    }
    default:
      return 0x00;
  }
}

uint8_t VideoChip::Peek(uint16_t address, uint64_t now) {
  // Even a peek moves the timeline forward, though the latch, the buffer and the blank flag stay
  // as they are.
  CatchUp(now);
  switch (address & 7) {
    case kStatus:
      return Status(now);
    case kSpriteData:
      return sprites_[sprite_address_];
    case kData:
      return buffer_;
    default:
      return 0x00;
  }
}

bool VideoChip::Write(uint16_t address, uint8_t value, uint64_t now) {
  CatchUp(now);
  switch (address & 7) {
    case kControl: {
      const bool was_enabled = nmi_enabled();
      control_ = value;
      reload_ = static_cast<uint16_t>((reload_ & ~kNameTableBits) | (value & 0x03) << 10);
      // CatchUp has already passed this blank's start with the NMI off, so the switch from off to
      // on has to be reported here.
      return !was_enabled && nmi_enabled() && VblankFlag(now);
    }
    case kMask:
      mask_ = value;
      break;
    case kStatus:
      break;
    case kSpriteAddress:
      sprite_address_ = value;
      break;
    case kSpriteData:
      // The 8-bit index wraps from 255 to 0, which matches the 256 bytes of sprite memory.
      sprites_[sprite_address_++] = value;
      break;
    case kScroll:
      if (!latch_) {
        // An X of 125 splits into coarse 15 and fine 5.
        reload_ = static_cast<uint16_t>((reload_ & ~kCoarseXBits) | value >> 3);
        fine_x_ = value & 0x07;
      } else {
        // The low three bits go to fine Y, the high five to coarse Y in bits 5-9: 93 gives fine 5
        // and coarse 11, as 11 * 8 + 5 = 93.
        reload_ = static_cast<uint16_t>((reload_ & ~(kFineYBits | 0x03E0)) | (value & 0x07) << 12 |
                                        (value & 0xF8) << 2);
      }
      latch_ = !latch_;
      break;
    case kAddress:
      if (!latch_) {
        // Also clears bit 14, the top bit of fine Y, since only 14 address bits are written.
        reload_ = static_cast<uint16_t>((reload_ & 0x00FF) | (value & 0x3F) << 8);
      } else {
        reload_ = static_cast<uint16_t>((reload_ & 0xFF00) | value);
        // The first write leaves the address in use alone; it moves once both halves are there.
        // Scroll writes share the same latch, so a status read before a pair makes sure it starts
        // with the first half.
        address_ = reload_;
      }
      latch_ = !latch_;
      break;
    case kData:
      At(address_) = value;
      StepAddress();
      break;
  }
  return false;
}

}  // namespace board
