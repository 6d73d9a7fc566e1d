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

}  // namespace

uint64_t VideoChip::NextVblankStart(uint64_t now) {
  const uint64_t frame_start = now - now % kFrameCycles;
  const uint64_t start = frame_start + kVblankStart;
  return start >= now ? start : start + kFrameCycles;
}

uint8_t& VideoChip::At(uint16_t address) {
  address &= kAddressMask;
  if (address < 0x2000) return video_[address];
  if (address < kPaletteStart) return name_tables_[address % name_tables_.size()];
  return palette_[address % palette_.size()];
}

uint8_t VideoChip::Read(uint16_t address, uint64_t now) {
  switch (address & 7) {
    case kStatus: {
      const uint8_t status = Peek(address, now);
      if (InVblank(now)) flag_cleared_in_frame_ = now / kFrameCycles;
      latch_ = false;
      return status;
    }
    case kSpriteData:
      return sprites_[sprite_address_];
    case kData: {
      const uint16_t at = address_ & kAddressMask;
      const uint8_t fetched = At(at);
      const uint8_t given = at >= kPaletteStart ? fetched : buffer_;
      buffer_ = fetched;
      address_ = static_cast<uint16_t>(address_ + ((control_ & kControlStep32) != 0 ? 32 : 1));
      return given;
    }
    default:
      return 0x00;
  }
}

uint8_t VideoChip::Peek(uint16_t address, uint64_t now) const {
  switch (address & 7) {
    case kStatus:
      return VblankFlag(now) ? kStatusVblank : 0x00;
    case kSpriteData:
      return sprites_[sprite_address_];
    case kData:
      return buffer_;
    default:
      return 0x00;
  }
}

bool VideoChip::Write(uint16_t address, uint8_t value, uint64_t now) {
  switch (address & 7) {
    case kControl: {
      const bool was_enabled = nmi_enabled();
      control_ = value;
      return !was_enabled && nmi_enabled() && VblankFlag(now);
    }
    case kMask:
    case kStatus:
      break;
    case kSpriteAddress:
      sprite_address_ = value;
      break;
    case kSpriteData:
      sprites_[sprite_address_++] = value;
      break;
    case kScroll:
      latch_ = !latch_;
      break;
    case kAddress:
      address_ = latch_ ? static_cast<uint16_t>((address_ & 0xFF00) | value)
                        : static_cast<uint16_t>((value & 0x3F) << 8 | (address_ & 0x00FF));
      latch_ = !latch_;
      break;
    case kData:
      At(address_) = value;
      address_ = static_cast<uint16_t>(address_ + ((control_ & kControlStep32) != 0 ? 32 : 1));
      break;
  }
  return false;
}

}  // namespace board
