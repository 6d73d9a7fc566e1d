/*
 * Checks the two pure key code functions against tables of codes, then the keyboard class against
 * a PC whose BIOS buffer the test fills itself.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "platform/pc/key_codes.h"

namespace console {
namespace {

namespace keys = platform::keys;

TEST(Keyboard, EscapeKeys) {
  EXPECT_TRUE(IsEscapeKey(keys::kEsc));
  EXPECT_TRUE(IsEscapeKey(0x001B));  // any key code with character 0x1B
  // The high byte plays no part: 0xFF1B & 0xFF is 0x1B.
  EXPECT_TRUE(IsEscapeKey(0xFF1B));
  EXPECT_TRUE(IsEscapeKey(keys::kCtrlBreak));
  // 0x1B00 holds 0x1B in its high byte, where it does not count; its character is 0, yet the whole
  // code is not 0x0000.
  for (uint16_t other : {keys::F(1), keys::kUp, keys::kEnter, uint16_t{0x1B00}}) {
    EXPECT_FALSE(IsEscapeKey(other)) << std::hex << other;
  }
}

TEST(Keyboard, ArrowDeltaByWholeKeyCode) {
  struct Case {
    uint16_t key;
    int row_step;
    int column_step;
    bool is_arrow;
  };
  const Case cases[] = {
      {keys::kUp, -1, 0, true},     {keys::kDown, +1, 0, true},  {keys::kLeft, 0, -1, true},
      {keys::kRight, 0, +1, true},  {0x4838, 0, 0, false},  // keypad 8 with NumLock on
      {keys::kHome, 0, 0, false},   {keys::ForCharacter('8'), 0, 0, false},
  };
  for (const Case& c : cases) {
    ArrowStep step = ArrowDelta(c.key);
    EXPECT_EQ(step.row_step, c.row_step) << std::hex << c.key;
    EXPECT_EQ(step.column_step, c.column_step) << std::hex << c.key;
    EXPECT_EQ(step.is_arrow, c.is_arrow) << std::hex << c.key;
  }
}

TEST(Keyboard, KeyWaitingLeavesTheKeyAndReadKeyWaitsForOne) {
  platform::VirtualClock clock;
  platform::Pc pc(clock, {});
  Keyboard keyboard(pc);
  EXPECT_FALSE(keyboard.KeyWaiting());
  pc.bios.PushKey(keys::kEnter);
  EXPECT_TRUE(keyboard.KeyWaiting());
  // Asked twice, because a peek that took the key would make this second answer false.
  EXPECT_TRUE(keyboard.KeyWaiting());
  // The key is already in the buffer, so this returns without waiting, and it empties the buffer
  // for the check below.
  EXPECT_EQ(keyboard.ReadKey(), keys::kEnter);
  EXPECT_FALSE(keyboard.KeyWaiting());
}

}  // namespace
}  // namespace console
