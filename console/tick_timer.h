// The program's clock: three tick counters counted down by a hook on the user
// timer tick (vector 0x1C), about 18.2 ticks a second.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace console {

class TickTimer {
 public:
  static constexpr uint8_t kUserTickVector = 0x1C;

  explicit TickTimer(platform::Pc& pc) : pc_(pc) {}

  void InstallTickHook();
  // Puts the kept vector back; does nothing when no hook was installed.
  void RemoveTickHook();

  // Waits until `ticks` ticks have passed: between ticks - 1 and ticks tick periods.
  void Delay(uint16_t ticks);
  // Waits until a counter that the caller has set reads 0.
  void WaitForZero(const uint16_t& counter);

  // Each a whole word: the main flow sets it, the tick counts it down to 0.
  uint16_t TimeoutTicks = 0;
  uint16_t BeepTicks = 0;
  uint16_t DirectoryTicks = 0;

 private:
  static void TickHandler(void* self);

  platform::Pc& pc_;
  platform::Vector previous_{};
};

}  // namespace console
