// When the terminal looks for changes on the text screen: at most once a frame
// while the program is busy, and always before a wait longer than a frame, so
// that what the program wrote is on the terminal while it waits for a key or
// the board.
#pragma once

#include "platform/hardware/clock.h"

namespace platform {

class RedrawThrottle {
 public:
  static constexpr Nanos kFrame = kSecond / 60;

  // Asked before each sleep from `now` until `due`; true when the screen should
  // be compared with what was drawn last (and drawn if it differs).
  bool ShouldLook(Nanos now, Nanos due) const {
    return due - now > kFrame || now - last_look_ >= kFrame;
  }
  void Looked(Nanos now) { last_look_ = now; }

 private:
  Nanos last_look_ = -kFrame;
};

}  // namespace platform
