// The 80x25 text screen, written directly in text video memory, and its one
// save slot. Every other part of the program writes on the screen through these
// few primitives.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/pc.h"

namespace console {

// Row in the high byte, column in the low byte. Row 25 parks the cursor below the screen.
// Where things stand on the screen is console/screen_layout.h's.
using ScreenPos = uint16_t;

constexpr ScreenPos Pos(int row, int column) {
  return static_cast<ScreenPos>((row << 8) | column);
}
constexpr int RowOf(ScreenPos pos) { return pos >> 8; }
constexpr int ColumnOf(ScreenPos pos) { return pos & 0xFF; }

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCells = kRows * kColumns;

// A block of cells: its top-left cell, its width in columns and its number of rows.
struct ScreenArea {
  ScreenPos top_left;
  uint16_t width;
  uint16_t rows;
};

inline constexpr uint8_t AttrNormal = 0x07;
inline constexpr uint8_t AttrReverse = 0x70;

class Screen {
 public:
  explicit Screen(platform::Pc& pc) : pc_(pc) {}

  // Mode 7 when the BIOS reports mode 7, else mode 3; the screen clears.
  void SetVideoMode();

  ScreenPos WriteChar(ScreenPos pos, uint8_t character);
  ScreenPos WriteString(ScreenPos pos, const char* text);
  ScreenPos WriteHexByte(ScreenPos pos, uint8_t value);
  ScreenPos WriteHexWord(ScreenPos pos, uint16_t value);
  void FillRect(ScreenPos top_left, uint16_t width, uint16_t rows, uint8_t attribute);
  void FillRect(const ScreenArea& area, uint8_t attribute) { FillRect(area.top_left, area.width, area.rows, attribute); }
  void SetCursor(ScreenPos pos);
  void SaveScreen();
  void RestoreScreen();

  uint16_t VideoSegment() const { return video_segment_; }
  // The cell at a position: character, then attribute.
  uint8_t* Cell(ScreenPos pos);

 private:
  struct SavedScreen {
    ScreenPos cursor = 0;
    std::array<uint8_t, kCells * 2> cells{};
  };

  uint8_t* VideoMemory() { return pc_.machine.At(video_segment_, 0); }

  platform::Pc& pc_;
  uint16_t video_segment_ = platform::Bios::kColourSegment;
  SavedScreen saved_;
};

}  // namespace console
