// The main screen: the layout drawn once at start-up. Rows 0-1 carry the
// mode's help text, rows 2-20 the work area, row 22 the status line, row 24
// the function-key bar (and the prompt line while a dialog runs).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace console {

inline constexpr std::string_view kStatusLineRow =
    " Paging/more colors disabled.  Card status: Not communicating.  Need power?     ";
inline constexpr std::string_view kFunctionKeyBarRow =
    " F1 Debugr   F2 Paging   F3 Graphics  F4 Sound   F5 Load Video   F6 Load Progrm ";
inline constexpr int kStatusLine = 22;
inline constexpr int kFunctionKeyBar = 24;

// 2000 characters, rows 0 to 24, then a NUL. Every row is blank but the two above.
inline constexpr std::array<char, kCells + 1> MainScreenImage = [] {
  std::array<char, kCells + 1> image{};
  for (int i = 0; i < kCells; ++i) image[i] = ' ';
  for (int c = 0; c < kColumns; ++c) {
    image[kStatusLine * kColumns + c] = kStatusLineRow[c];
    image[kFunctionKeyBar * kColumns + c] = kFunctionKeyBarRow[c];
  }
  image[kCells] = '\0';
  return image;
}();
static_assert(kStatusLineRow.size() == kColumns && kFunctionKeyBarRow.size() == kColumns);

struct ReverseBlock {
  ScreenPos top_left;
  uint16_t width;
  uint16_t rows;
};

// The reverse-video fields: the status text, the paging word and the six key labels.
// The entry with 0 rows ends the table.
inline constexpr std::array<ReverseBlock, 9> ReverseBlockTable = {{
    {Pos(22, 44), 36, 1},
    {Pos(22, 20), 9, 1},
    {Pos(24, 4), 6, 1},
    {Pos(24, 16), 6, 1},
    {Pos(24, 28), 8, 1},
    {Pos(24, 41), 5, 1},
    {Pos(24, 52), 10, 1},
    {Pos(24, 68), 11, 1},
    {0, 0, 0},
}};

// The reverse-video blocks first, then the image's characters over them.
void DrawMainScreen(Screen& screen);

}  // namespace console
