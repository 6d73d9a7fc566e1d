// The main screen: the layout drawn once at start-up, and the blanking of its
// work area when a mode begins.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "console/screen_layout.h"

namespace console {

inline constexpr std::string_view kStatusLineText =
    " Paging/more colors disabled.  Card status: Not communicating.  Need power?     ";
inline constexpr std::string_view kFunctionKeyBarText =
    " F1 Debugr   F2 Paging   F3 Graphics  F4 Sound   F5 Load Video   F6 Load Progrm ";

// 2000 characters, rows 0 to 24, then a NUL. Every row is blank but the two above.
inline constexpr std::array<char, kCells + 1> MainScreenImage = [] {
  std::array<char, kCells + 1> image{};
  for (int i = 0; i < kCells; ++i) image[i] = ' ';
  for (int c = 0; c < kColumns; ++c) {
    image[kStatusLineRow * kColumns + c] = kStatusLineText[c];
    image[kFunctionKeyBarRow * kColumns + c] = kFunctionKeyBarText[c];
  }
  image[kCells] = '\0';
  return image;
}();
static_assert(kStatusLineText.size() == kColumns && kFunctionKeyBarText.size() == kColumns);
static_assert(kStatusLineText.substr(LeftColumn(kPagingWord), kPagingWord.width) == "disabled.");

// The reverse-video fields: the status text, the paging word and the six key labels.
// The entry with 0 rows ends the table.
inline constexpr std::array<ScreenArea, 9> ReverseBlockTable = {{
    kStatusField,
    kPagingWord,
    kFunctionKeyLabels[0],
    kFunctionKeyLabels[1],
    kFunctionKeyLabels[2],
    kFunctionKeyLabels[3],
    kFunctionKeyLabels[4],
    kFunctionKeyLabels[5],
    {0, 0, 0},
}};

// The reverse-video blocks first, then the image's characters over them.
void DrawMainScreen(Screen& screen);

// Blanks the work area, rows 2-20, and parks the cursor below the screen.
void ClearWorkArea(Screen& screen);

}  // namespace console
