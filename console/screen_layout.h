// Where everything stands on the 80x25 screen: every row, field and area that
// the program writes is named here once, and everything that draws reads its
// place from here.
//
//   rows 0-1    the help text of the current operating mode
//   rows 2-20   the work area: the debugger's console and command line, or the
//               graphics editor's controller legend and set directory
//   row 21      blank
//   row 22      the status line: the paging word and the status text
//   row 23      blank
//   row 24      the function-key bar, and the prompt line while a dialog runs
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.h"

namespace console {

constexpr int TopRow(const ScreenArea& area) { return RowOf(area.top_left); }
constexpr int BottomRow(const ScreenArea& area) { return RowOf(area.top_left) + area.rows - 1; }
constexpr int LeftColumn(const ScreenArea& area) { return ColumnOf(area.top_left); }
constexpr int RightColumn(const ScreenArea& area) { return ColumnOf(area.top_left) + area.width - 1; }

// Below the last row: the cursor parked there is hidden.
inline constexpr ScreenPos kCursorParked = Pos(25, 0);

// --- The main screen -------------------------------------------------------

inline constexpr ScreenArea kHelpArea{Pos(0, 0), 80, 2};  // 160 characters, or 80 with row 1 blank
inline constexpr ScreenArea kWorkArea{Pos(2, 0), 80, 19};

inline constexpr int kStatusLineRow = 22;
inline constexpr ScreenArea kPagingWord{Pos(kStatusLineRow, 20), 9, 1};  // "enabled. " or "disabled."
inline constexpr ScreenArea kStatusText{Pos(kStatusLineRow, 44), 35, 1};
// The reverse-video field behind the status text runs on to the last column.
inline constexpr ScreenArea kStatusField{Pos(kStatusLineRow, 44), 36, 1};

inline constexpr int kFunctionKeyBarRow = 24;
// The function-key labels in reverse video; the key names between them stay normal.
inline constexpr std::array<ScreenArea, 6> kFunctionKeyLabels = {{
    {Pos(kFunctionKeyBarRow, 4), 6, 1},    // "Debugr"
    {Pos(kFunctionKeyBarRow, 16), 6, 1},   // "Paging"
    {Pos(kFunctionKeyBarRow, 28), 8, 1},   // "Graphics"
    {Pos(kFunctionKeyBarRow, 41), 5, 1},   // "Sound"
    {Pos(kFunctionKeyBarRow, 52), 10, 1},  // "Load Video"
    {Pos(kFunctionKeyBarRow, 68), 11, 1},  // "Load Progrm"
}};

// The prompt line lies over the function-key bar and blanks it while in use.
inline constexpr ScreenArea kPromptLine{Pos(kFunctionKeyBarRow, 0), 80, 1};

// --- The debugger's console, in the work area ------------------------------

inline constexpr ScreenArea kDebugConsole = kWorkArea;
// Every line of debugger output, and the command being typed, stands on the command row.
inline constexpr int kCommandRow = 20;
inline constexpr ScreenArea kCommandRowArea{Pos(kCommandRow, 0), 80, 1};
inline constexpr ScreenPos kDebugPromptPos = Pos(kCommandRow, 0);  // "-"
// Typed characters from column 1; the cursor after a full line stands at column 79.
inline constexpr ScreenArea kCommandText{Pos(kCommandRow, 1), 78, 1};
// A scroll moves rows 3-20 up to rows 2-19, which read as the transcript, and blanks row 20.
inline constexpr ScreenArea kScrolledRows{Pos(3, 0), 80, 18};
inline constexpr ScreenArea kDebugTranscript{Pos(2, 0), 80, 18};

// --- The graphics editor's screen, in the work area ------------------------

// 8 rows of 80 characters, joypad 1 on the left and joypad 2 on the right.
inline constexpr ScreenArea kControllerLegend{Pos(2, 0), 80, 8};
inline constexpr ScreenArea kDirectoryArea{Pos(10, 0), 80, 11};
inline constexpr int kDirectoryCellWidth = 16;
inline constexpr int kDirectoryCellsPerRow = 5;
inline constexpr int kDirectoryCells = kDirectoryCellsPerRow * kDirectoryArea.rows;  // 55
// The load messages stand over the directory's third row.
inline constexpr ScreenPos kDirectoryMessagePos = Pos(12, 0);

// Cell k of the directory (0-54): row 10 + k / 5, column 16 * (k mod 5).
constexpr ScreenPos DirectoryCellPos(int cell) {
  return Pos(TopRow(kDirectoryArea) + cell / kDirectoryCellsPerRow,
             kDirectoryCellWidth * (cell % kDirectoryCellsPerRow));
}

// --- How the areas fit together --------------------------------------------

constexpr bool OnScreen(const ScreenArea& area) {
  return area.rows > 0 && area.width > 0 && BottomRow(area) < kRows && RightColumn(area) < kColumns;
}
static_assert(OnScreen(kHelpArea) && OnScreen(kWorkArea) && OnScreen(kPagingWord) && OnScreen(kStatusField) &&
              OnScreen(kPromptLine) && OnScreen(kCommandText) && OnScreen(kControllerLegend) &&
              OnScreen(kDirectoryArea));
static_assert(BottomRow(kHelpArea) + 1 == TopRow(kWorkArea), "the work area starts below the help text");
static_assert(BottomRow(kWorkArea) + 1 < kStatusLineRow, "a blank row between the work area and the status line");
static_assert(RightColumn(kStatusText) + 1 == RightColumn(kStatusField), "the field is one column wider");
static_assert(BottomRow(kDebugConsole) == kCommandRow && TopRow(kDebugTranscript) == TopRow(kDebugConsole) &&
              BottomRow(kDebugTranscript) + 1 == kCommandRow);
static_assert(TopRow(kScrolledRows) == TopRow(kDebugTranscript) + 1 && BottomRow(kScrolledRows) == kCommandRow);
static_assert(RightColumn(kCommandText) == kColumns - 2, "nothing is ever written past the end of the row");
static_assert(TopRow(kControllerLegend) == TopRow(kWorkArea) &&
              BottomRow(kControllerLegend) + 1 == TopRow(kDirectoryArea) &&
              BottomRow(kDirectoryArea) == BottomRow(kWorkArea));
static_assert(kDirectoryCellWidth * kDirectoryCellsPerRow == kColumns && kDirectoryCells == 55);
static_assert(DirectoryCellPos(kDirectoryCells - 1) == Pos(20, 64));

}  // namespace console
