/*
 * Forwards key requests to the BIOS with the caller's place, and finds an arrow's row and column
 * step by searching a small table.
 */
#include "console/keyboard.h"

#include <array>

#include "platform/pc/key_codes.h"

namespace console {
namespace {

struct ArrowKey {
  uint16_t key_code;
  ArrowStep step;
};

constexpr std::array<ArrowKey, 4> kArrowKeys = {{
    {platform::keys::kUp, {-1, 0, true}},
    {platform::keys::kDown, {+1, 0, true}},
    {platform::keys::kLeft, {0, -1, true}},
    {platform::keys::kRight, {0, +1, true}},
}};

}  // namespace

bool Keyboard::KeyWaiting(platform::CallSite where) { return pc_.bios.PeekKey(where).has_value(); }

uint16_t Keyboard::ReadKey(platform::CallSite where) { return pc_.bios.ReadKey(where); }

ArrowStep ArrowDelta(uint16_t key_code) {
  for (const ArrowKey& arrow : kArrowKeys) {
    // All 16 bits must match, so 0x4838 from the keypad finds no entry and ends as no arrow.
    if (arrow.key_code == key_code) return arrow.step;
  }
  return {0, 0, false};
}

}  // namespace console
