// The character sets of a graphics set's video memory (0x0000-0x1FFF, what
// name.VID holds) as pictures and back. A character is 8x8 pixels of 16
// bytes: the low bit plane's 8 bytes, one a row from the top, then the high
// plane's; in a row's byte the leftmost pixel is bit 7. A pixel's colour is
// 0-3, its low plane bit plus twice its high plane bit. A set is 256
// characters, 0x1000 bytes, drawn 16 to a row: a 128x128 picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "set_tool/png_codec.h"

namespace set_tool {

inline constexpr uint16_t kSetVideoLength = 0x2000;
inline constexpr uint16_t kCharacterSetLength = 0x1000;
inline constexpr int kCharacterSets = kSetVideoLength / kCharacterSetLength;
inline constexpr int kCharacterLength = 16;
inline constexpr int kCharacterSide = 8;
inline constexpr int kCharactersPerRow = 16;
inline constexpr int kLargestScale = 16;
// The grid's palette index, after the four colours of the characters.
inline constexpr uint8_t kGridIndex = 4;

using SetVideoMemory = std::array<uint8_t, kSetVideoLength>;
using CharacterSet = std::span<uint8_t, kCharacterSetLength>;
using CharacterColours = std::array<uint8_t, kSetPicturePixels>;

struct PictureLayout {
  int first_set = 0;
  int set_count = kCharacterSets;
  int scale = 2;     // each pixel a square of scale x scale
  bool grid = true;  // a line one pixel wide between characters
};

// The sets, one under the other, as palette indices 0-3 with the grid as kGridIndex.
IndexedPicture DrawCharacterSets(const SetVideoMemory& memory, const PictureLayout& layout);

// A 128x128 picture of colours 0-3 as a set's 4096 bytes.
void EncodeCharacterSet(const CharacterColours& colours, CharacterSet set);

}  // namespace set_tool
