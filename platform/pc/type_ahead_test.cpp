#include "platform/pc/type_ahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hardware/clock.h"
#include "platform/hardware/machine.h"

namespace platform {
namespace {

class TypeAheadTest : public ::testing::Test {
 protected:
  std::vector<uint16_t> ReadAll() {
    std::vector<uint16_t> keys;
    while (bios.PeekKey()) keys.push_back(bios.ReadKey());
    return keys;
  }
  static std::vector<uint16_t> Keys(uint16_t first, int count) {
    std::vector<uint16_t> keys;
    for (int i = 0; i < count; ++i) keys.push_back(static_cast<uint16_t>(first + i));
    return keys;
  }

  VirtualClock clock;
  Machine machine{clock};
  Bios bios{machine, 3};
  TypeAhead type_ahead{bios};
};

TEST_F(TypeAheadTest, KeysBeyondTheBiosBufferWaitAndMoveInAsTheProgramReads) {
  for (uint16_t key : Keys(0x1000, 64)) EXPECT_TRUE(type_ahead.Push(key));
  EXPECT_EQ(bios.KeysWaiting(), Bios::kKeyBufferSize) << "the program still sees 16 keys";
  EXPECT_EQ(type_ahead.waiting(), 64u - Bios::kKeyBufferSize);
  EXPECT_EQ(ReadAll(), Keys(0x1000, 64)) << "all of them, in order";
  EXPECT_EQ(type_ahead.waiting(), 0u);
}

TEST_F(TypeAheadTest, HeldKeysAllWaitUntilReleasedAndAFullQueueLosesOnlyTheNewest) {
  type_ahead.Hold(true);
  for (uint16_t key : Keys(0x2000, 3)) type_ahead.Push(key);
  EXPECT_EQ(bios.KeysWaiting(), 0);
  type_ahead.Hold(false);
  EXPECT_EQ(ReadAll(), Keys(0x2000, 3));

  type_ahead.Hold(true);
  for (std::size_t i = 0; i < TypeAhead::kCapacity; ++i) EXPECT_TRUE(type_ahead.Push(0x3000));
  EXPECT_FALSE(type_ahead.Push(0x3001));
  type_ahead.Hold(false);
  const std::vector<uint16_t> read = ReadAll();
  EXPECT_EQ(read.size(), TypeAhead::kCapacity);
  EXPECT_EQ(read.back(), 0x3000);
}

}  // namespace
}  // namespace platform
