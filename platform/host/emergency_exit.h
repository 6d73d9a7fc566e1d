// The way out at any moment: Ctrl-C three times within a second ends the
// program, even in the middle of an upload that reads no keys for hours. A
// single Ctrl-C stays the program's own key, Ctrl-Break.
#pragma once

#include <array>

#include "platform/hardware/clock.h"

namespace platform {

class EmergencyExit {
 public:
  static constexpr int kPresses = 3;
  static constexpr Nanos kWithin = kSecond;
  // The process's exit code then, as a shell shows an end by Ctrl-C: 128 + SIGINT.
  static constexpr int kExitCode = 130;

  // A Ctrl-C at `now`: true when it is the third within a second.
  bool Pressed(Nanos now) {
    const bool ends = seen_ == kPresses - 1 && now - earlier_[0] <= kWithin;
    for (int i = 0; i + 1 < kPresses - 1; ++i) earlier_[i] = earlier_[i + 1];
    earlier_[kPresses - 2] = now;
    if (seen_ < kPresses - 1) ++seen_;
    return ends;
  }

 private:
  // The times of the last presses before this one, oldest first.
  std::array<Nanos, kPresses - 1> earlier_{};
  int seen_ = 0;
};

}  // namespace platform
