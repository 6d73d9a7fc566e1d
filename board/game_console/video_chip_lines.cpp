// What the video chip makes of one line: the background from the name and
// pattern tables at the chip's address, the sprites in their priority, the
// colours through the palette, sprite 0's hit and the sprite evaluation
// that finds a ninth sprite.
#include <algorithm>

#include "board/game_console/video_chip.h"

namespace board {
namespace {

constexpr int kSprites = 64;
constexpr int kSpritesPerLine = 8;
constexpr uint8_t kFlipVertical = 0x80;
constexpr uint8_t kFlipHorizontal = 0x40;
constexpr uint8_t kBehindBackground = 0x20;
constexpr uint8_t kSpritePaletteBits = 0x03;

uint8_t Reversed(uint8_t bits) {
  bits = static_cast<uint8_t>((bits & 0xF0) >> 4 | (bits & 0x0F) << 4);
  bits = static_cast<uint8_t>((bits & 0xCC) >> 2 | (bits & 0x33) << 2);
  return static_cast<uint8_t>((bits & 0xAA) >> 1 | (bits & 0x55) << 1);
}

// The two-bit colour of the dot `bit` dots from the left of a pattern row.
uint8_t DotOf(uint16_t pattern, int bit) {
  const int shift = 7 - bit;
  return static_cast<uint8_t>(((pattern >> shift) & 1) | ((pattern >> (shift + 8)) & 1) << 1);
}

}  // namespace

void VideoChip::BackgroundLine(std::array<uint8_t, kPictureWidth>& dots) const {
  uint16_t address = address_;
  const unsigned table = (control_ & kControlBackgroundTable) != 0 ? 0x1000 : 0x0000;
  const unsigned fine_y = (address >> 12) & 0x07;
  size_t x = 0;
  for (int bit = fine_x_; x < kPictureWidth; bit = 0) {
    const uint8_t tile = name_tables_[(0x2000 | (address & 0x0FFF)) % name_tables_.size()];
    const uint16_t attribute_at = 0x23C0 | (address & 0x0C00) | ((address >> 4) & 0x38) | ((address >> 2) & 0x07);
    const unsigned quarter = ((address >> 4) & 0x04) | (address & 0x02);
    const auto palette = static_cast<uint8_t>((name_tables_[attribute_at % name_tables_.size()] >> quarter) & 0x03);
    const unsigned row_at = table + tile * 16u + fine_y;
    const auto pattern = static_cast<uint16_t>(video_[row_at] | video_[row_at + 8] << 8);
    for (; bit < 8 && x < kPictureWidth; ++bit, ++x) {
      const uint8_t colour = DotOf(pattern, bit);
      dots[x] = colour != 0 ? static_cast<uint8_t>(palette << 2 | colour) : 0;
    }
    // Coarse X on, into the table beside at its end.
    address = (address & 0x001F) == 0x001F ? static_cast<uint16_t>((address & ~0x001F) ^ 0x0400)
                                           : static_cast<uint16_t>(address + 1);
  }
}

uint16_t VideoChip::SpritePattern(const uint8_t* sprite, int row) const {
  const uint8_t attributes = sprite[2];
  unsigned tile = sprite[1];
  unsigned table = 0;
  if (SpriteHeight() == 16) {
    table = (tile & 0x01) != 0 ? 0x1000 : 0x0000;
    tile &= 0xFE;
    if ((attributes & kFlipVertical) != 0) row = 15 - row;
    if (row >= 8) {
      ++tile;
      row -= 8;
    }
  } else {
    table = (control_ & kControlSpriteTable) != 0 ? 0x1000 : 0x0000;
    if ((attributes & kFlipVertical) != 0) row = 7 - row;
  }
  const unsigned row_at = table + tile * 16 + static_cast<unsigned>(row);
  uint8_t low = video_[row_at];
  uint8_t high = video_[row_at + 8];
  if ((attributes & kFlipHorizontal) != 0) {
    low = Reversed(low);
    high = Reversed(high);
  }
  return static_cast<uint16_t>(low | high << 8);
}

// A sprite's Y is the line above its first: it shows on lines Y+1 on.
void VideoChip::SpriteZeroLine(int line, std::array<uint8_t, kPictureWidth>& dots) const {
  dots.fill(0);
  const int row = line - 1 - sprites_[0];
  if (row < 0 || row >= SpriteHeight()) return;
  const uint16_t pattern = SpritePattern(&sprites_[0], row);
  for (int bit = 0; bit < 8 && sprites_[3] + bit < static_cast<int>(kPictureWidth); ++bit) {
    dots[static_cast<size_t>(sprites_[3] + bit)] = DotOf(pattern, bit);
  }
}

void VideoChip::SpriteLine(int line, std::array<uint8_t, kPictureWidth>& dots,
                           std::array<bool, kPictureWidth>& behind) const {
  dots.fill(0);
  behind.fill(false);
  // The first eight in range, drawn from the last so that the lowest
  // numbered wins where they overlap, its priority bit included.
  std::array<int, kSpritesPerLine> shown{};
  int count = 0;
  for (int n = 0; n < kSprites && count < kSpritesPerLine; ++n) {
    const int row = line - 1 - sprites_[static_cast<size_t>(n) * 4];
    if (row >= 0 && row < SpriteHeight()) shown[static_cast<size_t>(count++)] = n;
  }
  for (int i = count - 1; i >= 0; --i) {
    const uint8_t* sprite = &sprites_[static_cast<size_t>(shown[static_cast<size_t>(i)]) * 4];
    const uint16_t pattern = SpritePattern(sprite, line - 1 - sprite[0]);
    const auto palette = static_cast<uint8_t>(0x10 | (sprite[2] & kSpritePaletteBits) << 2);
    for (int bit = 0; bit < 8 && sprite[3] + bit < static_cast<int>(kPictureWidth); ++bit) {
      const uint8_t colour = DotOf(pattern, bit);
      if (colour == 0) continue;
      const auto x = static_cast<size_t>(sprite[3] + bit);
      dots[x] = static_cast<uint8_t>(palette | colour);
      behind[x] = (sprite[2] & kBehindBackground) != 0;
    }
  }
}

int VideoChip::OverflowDot(int line) const {
  auto in_range = [&](uint8_t y) { return line - y >= 0 && line - y < SpriteHeight(); };
  // Each sprite's Y takes 2 dots from dot 65, one in range 6 more for the rest of it.
  int dot = 65;
  int found = 0;
  int n = 0;
  for (; n < kSprites && found < kSpritesPerLine; ++n) {
    dot += 2;
    if (in_range(sprites_[static_cast<size_t>(n) * 4])) {
      ++found;
      dot += 6;
    }
  }
  if (found < kSpritesPerLine) return -1;
  // With eight found the chip steps through the bytes wrongly: it takes
  // byte m of each next sprite for its Y, m moving on with n at each miss.
  for (int m = 0; n < kSprites; ++n, m = (m + 1) & 3) {
    dot += 2;
    if (in_range(sprites_[static_cast<size_t>(n) * 4 + static_cast<size_t>(m)])) return dot;
  }
  return -1;
}

int VideoChip::Line(int line, uint8_t* row) {
  const bool background = (mask_ & kMaskBackground) != 0;
  const bool sprites = (mask_ & kMaskSprites) != 0;
  std::array<uint8_t, kPictureWidth> background_dots{};
  const int zero_row = line - 1 - sprites_[0];
  const bool zero_on_line = background && sprites && zero_row >= 0 && zero_row < SpriteHeight();
  if (background && (row != nullptr || zero_on_line)) BackgroundLine(background_dots);

  int hit = -1;
  if (zero_on_line) {
    std::array<uint8_t, kPictureWidth> zero_dots{};
    SpriteZeroLine(line, zero_dots);
    // Not at x 255, nor in the leftmost 8 dots while either is clipped there.
    const bool left_shown = (mask_ & (kMaskBackgroundLeft | kMaskSpritesLeft)) == (kMaskBackgroundLeft | kMaskSpritesLeft);
    for (size_t x = left_shown ? 0 : 8; x < kPictureWidth - 1; ++x) {
      if (zero_dots[x] != 0 && background_dots[x] != 0) {
        hit = static_cast<int>(x);
        break;
      }
    }
  }
  if (row == nullptr) return hit;

  std::array<uint8_t, kPictureWidth> sprite_dots{};
  std::array<bool, kPictureWidth> behind{};
  if (sprites) SpriteLine(line, sprite_dots, behind);
  const uint8_t grey = (mask_ & kMaskGrey) != 0 ? 0x30 : 0x3F;
  for (size_t x = 0; x < kPictureWidth; ++x) {
    const uint8_t back = x < 8 && (mask_ & kMaskBackgroundLeft) == 0 ? 0 : background_dots[x];
    const uint8_t front = x < 8 && (mask_ & kMaskSpritesLeft) == 0 ? 0 : sprite_dots[x];
    const uint8_t index = front != 0 && (!behind[x] || back == 0) ? front : back;
    row[x] = static_cast<uint8_t>(palette_[index] & grey);
  }
  return hit;
}

}  // namespace board
