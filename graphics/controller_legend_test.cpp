/*
 * Spells out the expected legend in literal character codes and columns and compares it with
 * ControllerLegend cell by cell. Row assembles the rows made of scattered pieces, while the text
 * rows are written out whole, so a change in the drawing's own tables shows here.
 */
#include "graphics/controller_legend.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace graphics {
namespace {

// One row of 80: blanks, with the texts at their columns.
std::string Row(const std::vector<std::pair<int, std::string>>& texts) {
  // Each text replaces as many blanks as it is long, so the row stays at 80 unless a text runs
  // past column 79.
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(column, text.size(), text);
  return row;
}

// Edges for boxes 8, 7 and 3 columns wide: Select, Start and the single letters.
const std::string kTop8 = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
const std::string kTop7 = "\xC9\xCD\xCD\xCD\xCD\xCD\xBB";
const std::string kTop3 = "\xC9\xCD\xBB";
const std::string kBottom8 = "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
const std::string kBottom7 = "\xC8\xCD\xCD\xCD\xCD\xCD\xBC";
const std::string kBottom3 = "\xC8\xCD\xBC";

TEST(ControllerLegend, DrawsBothJoypadsCellByCell) {
  // The labels B and A are hex digits, so they stand in literals of their own; joined to the 0xBA
  // before them they would be read as part of the escape.
  const std::string expected[8] = {
      Row({}),
      Row({{3, "\x18"}, {8, kTop8}, {17, kTop7}, {26, kTop3}, {33, kTop3},
           {44, "\x18"}, {50, kTop8}, {61, kTop7}, {70, kTop3}, {75, kTop3}}),
      Row({{1, "\x1BJ-1\x1A"}, {8, "\xBASelect\xBA"}, {17, "\xBAStart\xBA"}, {26, "\xBA" "B" "\xBA"}, {33, "\xBA" "A" "\xBA"},
           {42, "\x1BJ-2\x1A"}, {50, "\xBASelect\xBA"}, {61, "\xBAStart\xBA"}, {70, "\xBA" "B" "\xBA"}, {75, "\xBA" "A" "\xBA"}}),
      Row({{3, "\x19"}, {8, kBottom8}, {17, kBottom7}, {26, kBottom3}, {33, kBottom3},
           {44, "\x19"}, {50, kBottom8}, {61, kBottom7}, {70, kBottom3}, {75, kBottom3}}),
      "  Draw   Shift    Next  Next Dot Set     Select  Select Char  Ani-   +Pal  Next ",
      " Cursor   Key     Menu   Color   Down    Cursor  or Palette   mate   Color Blink",
      Row({{11, "\xB3"}}),
      " Move 8  <\xC4\xD9->           Flip    Fill                               -Pcolor     ",
  };
  ASSERT_EQ(ControllerLegend[kLegendSize], '\0');
  for (int row = 0; row < 8; ++row) {
    // Checked first because the loop below indexes the row up to column 79.
    ASSERT_EQ(expected[row].size(), 80u) << row;
    for (int column = 0; column < 80; ++column) {
      EXPECT_EQ(static_cast<uint8_t>(ControllerLegend[row * 80 + column]), static_cast<uint8_t>(expected[row][column]))
          << "screen row " << row + 2 << ", column " << column;
    }
  }
}

}  // namespace
}  // namespace graphics
