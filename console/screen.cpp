/*
 * Draws on the text screen by writing character and attribute bytes straight into video memory,
 * and leaves only the mode and the cursor to the BIOS. SetVideoMode comes first, as it picks the
 * segment that every later access uses. The write functions return the position after their text,
 * so calls can be chained, but they do not move the visible cursor.
 */
#include "console/screen.h"

#include <cstring>

namespace console {
namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kColourTextMode = 3;

// 0x37 + 10 is 0x41, 'A', so the letters follow on from 10.
constexpr uint8_t HexDigit(unsigned nibble) {
  return static_cast<uint8_t>(nibble < 10 ? 0x30 + nibble : 0x37 + nibble);
}

}  // namespace

void Screen::SetVideoMode() {
  const uint8_t current = *pc_.machine.At(platform::Bios::kDataSegment, platform::Bios::kVideoModeOffset);
  const uint8_t mode = current == kMonochromeMode ? kMonochromeMode : kColourTextMode;
  video_segment_ = mode == kMonochromeMode ? platform::Bios::kMonoSegment : platform::Bios::kColourSegment;
  pc_.bios.SetVideoMode(mode);
}

// Two bytes a cell: Pos(24, 79) is cell 1999, at offset 3998. Nothing checks the range.
uint8_t* Screen::Cell(ScreenPos pos) {
  return VideoMemory() + (kColumns * RowOf(pos) + ColumnOf(pos)) * 2;
}

ScreenPos Screen::WriteChar(ScreenPos pos, uint8_t character) {
  *Cell(pos) = character;
  int row = RowOf(pos);
  int column = ColumnOf(pos) + 1;
  if (column == kColumns) {
    column = 0;
    ++row;
  }
  // Also catches a write that began in row 25: after Pos(25, 78) comes Pos(0, 79).
  if (row == kRows) row = 0;
  return Pos(row, column);
}

ScreenPos Screen::WriteString(ScreenPos pos, const char* text) {
  const int row = RowOf(pos);
  const int column = ColumnOf(pos);
  // A position off the screen goes the way WriteChar takes it, cell by cell.
  if (row >= kRows || column >= kColumns) {
    for (; *text != '\0'; ++text) pos = WriteChar(pos, static_cast<uint8_t>(*text));
    return pos;
  }
  // On the screen, the cells follow each other in video memory, row after
  // row, and the last one is followed by the first.
  uint8_t* const cells = VideoMemory();
  int cell = row * kColumns + column;
  for (; *text != '\0'; ++text) {
    cells[cell * 2] = static_cast<uint8_t>(*text);
    if (++cell == kCells) cell = 0;
  }
  return Pos(cell / kColumns, cell % kColumns);
}

ScreenPos Screen::WriteHexByte(ScreenPos pos, uint8_t value) {
  pos = WriteChar(pos, HexDigit(value >> 4));
  return WriteChar(pos, HexDigit(value & 0x0F));
}

ScreenPos Screen::WriteHexWord(ScreenPos pos, uint16_t value) {
  pos = WriteHexByte(pos, static_cast<uint8_t>(value >> 8));
  return WriteHexByte(pos, static_cast<uint8_t>(value));
}

void Screen::FillRect(ScreenPos top_left, uint16_t width, uint16_t rows, uint8_t attribute) {
  // Walks video memory as the layout lies: 160 bytes a row, no clipping.
  uint8_t* cell = Cell(top_left);
  for (uint16_t row = 0; row < rows; ++row) {
    for (uint16_t column = 0; column < width; ++column) {
      *cell++ = ' ';
      *cell++ = attribute;
    }
    // From the end of this run to the same column one row down: for a width of 3, 160 - 6 = 154
    // bytes.
    cell += kColumns * 2 - 2 * width;
  }
}

void Screen::SetCursor(ScreenPos pos) {
  pc_.bios.SetCursorPosition(static_cast<uint8_t>(RowOf(pos)), static_cast<uint8_t>(ColumnOf(pos)));
}

// There is one slot, so a second save replaces the first and brackets cannot be nested. Row 25 is
// not included.
void Screen::SaveScreen() {
  const platform::Bios::CursorPosition cursor = pc_.bios.GetCursorPosition();
  saved_.cursor = Pos(cursor.row, cursor.column);
  std::memcpy(saved_.cells.data(), VideoMemory(), saved_.cells.size());
}

// The slot keeps its contents, so the same screen can be restored again.
void Screen::RestoreScreen() {
  SetCursor(saved_.cursor);
  std::memcpy(VideoMemory(), saved_.cells.data(), saved_.cells.size());
}

}  // namespace console
