/*
 * Draws the start-up layout and blanks its work area.
 */
#include "console/main_screen.h"

namespace console {

void DrawMainScreen(Screen& screen) {
  // The search for 0 rows is the sole bound here.
  for (const ScreenArea* block = ReverseBlockTable.data(); block->rows != 0; ++block) {
    screen.FillRect(*block, AttrReverse);
  }
  screen.WriteString(Pos(0, 0), MainScreenImage.data());
}

void ClearWorkArea(Screen& screen) {
  screen.FillRect(kWorkArea, AttrNormal);
  screen.SetCursor(kCursorParked);
}

}  // namespace console
