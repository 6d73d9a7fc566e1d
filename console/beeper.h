// The three-tone beep through the PC speaker (timer channel 2 and port 0x61).
#pragma once

#include <array>
#include <cstdint>

#include "console/tick_timer.h"
#include "platform/pc/pc.h"

namespace console {

// Rising tones: about 994 Hz, 1491 Hz and 1989 Hz.
inline constexpr std::array<uint16_t, 3> kBeepDivisors = {0x4B0, 0x320, 0x258};
inline constexpr uint16_t kBeepToneTicks = 2;

class Beeper {
 public:
  Beeper(platform::Pc& pc, TickTimer& timer) : pc_(pc), timer_(timer) {}

  void Beep();

 private:
  void StartTone(uint16_t divisor);

  platform::Pc& pc_;
  TickTimer& timer_;
};

}  // namespace console
