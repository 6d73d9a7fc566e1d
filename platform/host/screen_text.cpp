#include "platform/host/screen_text.h"

#include "platform/host/cp437.h"

namespace platform {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// 0x00, 0x20 and 0xFF all look blank.
constexpr bool IsBlank(uint8_t character) {
  return character == 0x00 || character == 0x20 || character == 0xFF;
}

int RowLength(const uint8_t* row) {
  int length = kColumns;
  while (length > 0 && IsBlank(row[2 * (length - 1)])) --length;
  return length;
}

}  // namespace

std::size_t RenderScreenText(const uint8_t* cells, char* out, std::size_t capacity) {
  int rows = kRows;
  while (rows > 0 && RowLength(cells + (rows - 1) * kColumns * 2) == 0) --rows;
  std::size_t length = 0;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* row = cells + r * kColumns * 2;
    const int columns = RowLength(row);
    for (int c = 0; c < columns; ++c) {
      // Blanks inside a row go out as plain blanks, not as no-break spaces.
      const Utf8Glyph glyph = IsBlank(row[2 * c]) ? EncodeUtf8(U' ') : Cp437Utf8(row[2 * c]);
      if (length + glyph.length + 1 > capacity) return length;
      for (int i = 0; i < glyph.length; ++i) out[length++] = glyph.bytes[i];
    }
    if (length + 1 > capacity) return length;
    out[length++] = '\n';
  }
  return length;
}

}  // namespace platform
