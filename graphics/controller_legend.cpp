/*
 * Draws the whole joypad legend at compile time as one block of characters with a NUL behind it.
 * DrawLegend starts from a blank Canvas, puts in the crosses and button boxes from their tables,
 * then the two rows of control names and the move line. The static_asserts tie the texts to their
 * columns, so a label or row of the wrong length stops the build instead of shifting what stands
 * behind it.
 */
#include "graphics/controller_legend.h"

#include <string_view>

namespace graphics {
namespace {

// Code page 437.
constexpr char kArrowUp = '\x18';
constexpr char kArrowDown = '\x19';
constexpr char kArrowRight = '\x1A';
constexpr char kArrowLeft = '\x1B';
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleVertical = '\xBA';
constexpr char kSingleVertical = '\xB3';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kSingleBottomRight = '\xD9';

// The legend's rows, counted from its first (screen row 2).
constexpr int kCrossTopRow = 1;
constexpr int kCrossMiddleRow = 2;
constexpr int kCrossBottomRow = 3;
constexpr int kControlNamesRow = 4;
constexpr int kControlNamesSecondRow = 5;
constexpr int kMoveArrowRow = 6;
constexpr int kMoveRow = 7;

// Both columns belong to the box's vertical lines, which leaves last minus first minus 1 cells for
// the label: Select, in the box from 8 to 15, takes 9 to 14.
struct Button {
  int first_column;
  int last_column;
  std::string_view label;
};

// Joypad 1's Select, Start, B and A, then joypad 2's.
constexpr std::array<Button, 8> kButtons = {{
    {8, 15, "Select"},
    {17, 23, "Start"},
    {26, 28, "B"},
    {33, 35, "A"},
    {50, 57, "Select"},
    {61, 67, "Start"},
    {70, 72, "B"},
    {75, 77, "A"},
}};

struct Cross {
  int left_column;  // the left arrow; the pad's name and the right arrow follow
  std::string_view name;
};

constexpr std::array<Cross, 2> kCrosses = {{{1, "J-1"}, {42, "J-2"}}};

constexpr std::string_view kControlNames =
    "  Draw   Shift    Next  Next Dot Set     Select  Select Char  Ani-   +Pal  Next ";
constexpr std::string_view kControlNamesSecond =
    " Cursor   Key     Menu   Color   Down    Cursor  or Palette   mate   Color Blink";
// The two halves leave columns 10 and 11 free for drawn characters: 10 cells, 2 drawn ones and 68
// more make the 80.
constexpr std::string_view kMoveStart = " Move 8  <";
constexpr std::string_view kMoveEnd = "->           Flip    Fill                               -Pcolor     ";
constexpr int kMoveArrowColumn = 11;

static_assert(kControlNames.size() == kLegendColumns && kControlNamesSecond.size() == kLegendColumns);
static_assert(kMoveStart.size() + 2 + kMoveEnd.size() == kLegendColumns);

class Canvas {
 public:
  constexpr Canvas() {
    for (char& c : cells) c = ' ';
    cells[kLegendSize] = '\0';
  }
  // The column must stay below 80, since a larger one lands in the next row. Only an index outside
  // the whole array stops the build, because the legend is drawn in a constant expression.
  constexpr void Put(int row, int column, char c) { cells[row * kLegendColumns + column] = c; }
  constexpr void Text(int row, int column, std::string_view text) {
    for (char c : text) Put(row, column++, c);
  }
  constexpr void Line(int row, const Button& box, char left, char middle, char right) {
    Put(row, box.first_column, left);
    for (int column = box.first_column + 1; column < box.last_column; ++column) Put(row, column, middle);
    Put(row, box.last_column, right);
  }

  std::array<char, kLegendSize + 1> cells{};
};

constexpr std::array<char, kLegendSize + 1> DrawLegend() {
  Canvas legend;
  for (const Cross& cross : kCrosses) {
    // Two columns on from the left arrow is the middle of a three-character name: with the arrow
    // at 1, J-1 takes 2 to 4, the right arrow 5, and the up and down arrows stand at 3. A name of
    // another length needs another offset.
    const int middle = cross.left_column + 2;
    legend.Put(kCrossTopRow, middle, kArrowUp);
    legend.Put(kCrossMiddleRow, cross.left_column, kArrowLeft);
    legend.Text(kCrossMiddleRow, cross.left_column + 1, cross.name);
    legend.Put(kCrossMiddleRow, cross.left_column + 1 + static_cast<int>(cross.name.size()), kArrowRight);
    legend.Put(kCrossBottomRow, middle, kArrowDown);
  }
  for (const Button& box : kButtons) {
    legend.Line(kCrossTopRow, box, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
    legend.Put(kCrossMiddleRow, box.first_column, kDoubleVertical);
    legend.Text(kCrossMiddleRow, box.first_column + 1, box.label);
    legend.Put(kCrossMiddleRow, box.last_column, kDoubleVertical);
    legend.Line(kCrossBottomRow, box, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  }
  legend.Text(kControlNamesRow, 0, kControlNames);
  legend.Text(kControlNamesSecondRow, 0, kControlNamesSecond);
  // This bar, the corner below it and the dash to the corner's left join into one bent line that
  // ends at the < of the move text.
  legend.Put(kMoveArrowRow, kMoveArrowColumn, kSingleVertical);
  legend.Text(kMoveRow, 0, kMoveStart);
  legend.Put(kMoveRow, kMoveArrowColumn - 1, kSingleHorizontal);
  legend.Put(kMoveRow, kMoveArrowColumn, kSingleBottomRight);
  legend.Text(kMoveRow, kMoveArrowColumn + 1, kMoveEnd);
  return legend.cells;
}

// Each label fills its box between the two vertical lines.
constexpr bool LabelsFitTheirBoxes() {
  for (const Button& box : kButtons) {
    if (static_cast<int>(box.label.size()) != box.last_column - box.first_column - 1) return false;
  }
  return true;
}
static_assert(LabelsFitTheirBoxes());
static_assert(kMoveStart.size() == kMoveArrowColumn - 1);

}  // namespace

// constinit refuses a build in which the legend is not computed at compile time, so code that runs
// during static initialization already finds it filled.
constinit const std::array<char, kLegendSize + 1> ControllerLegend = DrawLegend();

}  // namespace graphics
