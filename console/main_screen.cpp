#include "console/main_screen.h"

namespace console {

void DrawMainScreen(Screen& screen) {
  for (const ReverseBlock* block = ReverseBlockTable.data(); block->rows != 0; ++block) {
    screen.FillRect(block->top_left, block->width, block->rows, AttrReverse);
  }
  screen.WriteString(Pos(0, 0), MainScreenImage.data());
}

}  // namespace console
