// The keyboard, read through the BIOS keyboard service.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace console {

class Keyboard {
 public:
  explicit Keyboard(platform::Pc& pc) : pc_(pc) {}

  // A key is waiting; it stays in the buffer. A loop that asks without ever
  // waiting is reported at its own place, `where`.
  bool KeyWaiting(platform::CallSite where = platform::CallSite::current());
  // The next key code, waiting for one.
  uint16_t ReadKey(platform::CallSite where = platform::CallSite::current());

 private:
  platform::Pc& pc_;
};

// Esc by its character code, or the key code 0x0000 that Ctrl-Break leaves.
constexpr bool IsEscapeKey(uint16_t key_code) {
  return (key_code & 0xFF) == 0x1B || key_code == 0x0000;
}

struct ArrowStep {
  int row_step;
  int column_step;
  bool is_arrow;
};

// The four arrow keys by their whole key codes; keypad digits with NumLock are no arrows.
ArrowStep ArrowDelta(uint16_t key_code);

}  // namespace console
