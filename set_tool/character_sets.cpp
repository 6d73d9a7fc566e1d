#include "set_tool/character_sets.h"

#include <algorithm>

namespace set_tool {
namespace {

constexpr int kHighPlane = 8;

}  // namespace

IndexedPicture DrawCharacterSets(const SetVideoMemory& memory, const PictureLayout& layout) {
  const int grid = layout.grid ? 1 : 0;
  const int cell = kCharacterSide * layout.scale + grid;
  const int character_rows = layout.set_count * kCharacterSetLength / kCharacterLength / kCharactersPerRow;
  IndexedPicture picture;
  picture.width = static_cast<uint32_t>(kCharactersPerRow * cell - grid);
  picture.height = static_cast<uint32_t>(character_rows * cell - grid);
  picture.pixels.assign(std::size_t{picture.width} * picture.height, kGridIndex);
  const std::size_t first = static_cast<std::size_t>(layout.first_set) * kCharacterSetLength;
  uint8_t* line = picture.pixels.data();
  for (int row = 0; row < character_rows; ++row) {
    for (int y = 0; y < kCharacterSide; ++y) {
      // One line of pixels, then its copies for the scale.
      uint8_t* at = line;
      for (int column = 0; column < kCharactersPerRow; ++column) {
        const std::size_t character = first + std::size_t(row * kCharactersPerRow + column) * kCharacterLength;
        const uint8_t low = memory[character + y];
        const uint8_t high = memory[character + kHighPlane + y];
        for (int x = 7; x >= 0; --x) {
          const auto colour = static_cast<uint8_t>(((low >> x) & 1) | (((high >> x) & 1) << 1));
          at = std::fill_n(at, layout.scale, colour);
        }
        at += grid;  // the grid's column keeps its index
      }
      for (int copy = 1; copy < layout.scale; ++copy) std::copy_n(line, picture.width, line + copy * picture.width);
      line += std::size_t{picture.width} * layout.scale;
    }
    line += std::size_t{picture.width} * grid;  // the grid's row
  }
  return picture;
}

void EncodeCharacterSet(const CharacterColours& colours, CharacterSet set) {
  for (int character = 0; character < kCharacterSetLength / kCharacterLength; ++character) {
    const int left = (character % kCharactersPerRow) * kCharacterSide;
    const int top = (character / kCharactersPerRow) * kCharacterSide;
    for (int y = 0; y < kCharacterSide; ++y) {
      uint8_t low = 0;
      uint8_t high = 0;
      for (int x = 0; x < kCharacterSide; ++x) {
        const uint8_t colour = colours[std::size_t(top + y) * kSetPictureSide + std::size_t(left + x)];
        low = static_cast<uint8_t>((low << 1) | (colour & 1));
        high = static_cast<uint8_t>((high << 1) | ((colour >> 1) & 1));
      }
      set[std::size_t(character) * kCharacterLength + std::size_t(y)] = low;
      set[std::size_t(character) * kCharacterLength + kHighPlane + std::size_t(y)] = high;
    }
  }
}

}  // namespace set_tool
