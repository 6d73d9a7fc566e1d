/*
 * Refreshes the picture file by asking the console for a frame and collecting it later: Ask writes
 * at once when a picture can be taken, else it leaves waiting_ set and a later Service call
 * collects the frame.
 */
#include "board/program/console_screen.h"

#include <cstdio>

#include "board/game_console/picture_file.h"

namespace board_program {

bool ConsoleScreen::Ask(board::Console& console, board::Nanos now) {
  if (!enabled()) return true;
  next_at_ = now + kEvery;
  console.WatchPicture();
  waiting_ = true;
  if (!console.TakePicture(picture_)) return true;
  waiting_ = false;
  return Write();
}

void ConsoleScreen::Service(board::Console& console, board::Nanos now) {
  if (!enabled()) return;
  if (waiting_ && console.TakePicture(picture_)) {
    waiting_ = false;
    Write();
  }
  if (now >= next_at_) Ask(console, now);
}

board::Nanos ConsoleScreen::NextWake() const { return enabled() ? next_at_ : board::kNever; }

bool ConsoleScreen::Write() {
  const char* failed = board::WritePictureFile(picture_, path_);
  // Reported on the first failure of a row only; a write that succeeds clears failing_, so the
  // next failure is reported again.
  if (failed != nullptr && !failing_) {
    std::fprintf(stderr, "quiv-board: --screen=%s: %s\n", path_, failed);
  }
  failing_ = failed != nullptr;
  return failed == nullptr;
}

}  // namespace board_program
