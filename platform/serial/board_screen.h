// The picture of the built-in simulated board's console, kept in a PNG file
// while the program runs (--console-screen=FILE.png): once a second, from
// the simulated board the PC talks to (of several, the one that has taken
// the most bytes). Each picture replaces the last whole.
#pragma once

#include "board/game_console/picture.h"
#include "platform/host/wall_clock.h"
#include "platform/serial/serial_endpoints.h"

namespace platform {

class BoardScreen {
 public:
  static constexpr Nanos kEvery = kSecond;

  BoardScreen(SerialEndpoints& endpoints, WallClock& clock, const char* path);
  ~BoardScreen();
  BoardScreen(const BoardScreen&) = delete;
  BoardScreen& operator=(const BoardScreen&) = delete;

  // Writes the first picture at once and keeps the file from then on. Null
  // when it is written, else why not: the file, or no simulated board.
  const char* Start();
  // Why the last picture could not be written, or null: said when the
  // program has ended, as the screen is the program's until then.
  const char* failure() const { return failure_; }

 private:
  static void OnBeforeSleep(void* context, Nanos now, Nanos due);
  void Look(Nanos now);
  board::Board* Watched();
  void Write();

  SerialEndpoints& endpoints_;
  WallClock& clock_;
  const char* path_;
  bool hooked_ = false;
  bool waiting_ = false;  // for the frame asked for
  Nanos next_at_ = 0;
  const char* failure_ = nullptr;
  board::Picture picture_{};
};

}  // namespace platform
