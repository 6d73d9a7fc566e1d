// The console's picture kept in a PNG file while quiv-board runs: once a
// second, and at once when asked (SIGUSR1, a line "s" on its terminal).
#pragma once

#include "board/board.h"
#include "board/game_console/picture.h"

namespace board_program {

class ConsoleScreen {
 public:
  static constexpr board::Nanos kEvery = 1'000 * board::kMillisecond;

  // No file: nothing is ever written.
  explicit ConsoleScreen(const char* path) : path_(path) {}

  bool enabled() const { return path_ != nullptr; }
  // Writes the console's picture now if its processor does not run, or
  // asks for its next frame; false, with the reason on stderr, when a
  // picture could not be written.
  bool Ask(board::Console& console, board::Nanos now);
  // Writes the picture asked for once it is drawn, and asks again each
  // second; call on every pass of the serving loop.
  void Service(board::Console& console, board::Nanos now);
  // When Service() asks for the next picture, for the loop's wait; a frame
  // asked for comes with the running console's own catching up.
  board::Nanos NextWake() const;

 private:
  bool Write();

  const char* path_;
  bool waiting_ = false;     // for the frame asked for
  bool failing_ = false;     // the last write failed (said once)
  board::Nanos next_at_ = 0;
  board::Picture picture_{};
};

}  // namespace board_program
