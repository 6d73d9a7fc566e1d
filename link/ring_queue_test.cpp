/*
 * Checks the ring's capacity, order, wrap-around and interrupt handling through its public calls,
 * on a simulated machine.
 */
#include "link/ring_queue.h"

#include <gtest/gtest.h>

namespace board_link {
namespace {

class RingQueueTest : public ::testing::Test {
 protected:
  platform::VirtualClock clock;
  platform::Machine machine{clock};
  RingQueue queue{machine};
};

TEST_F(RingQueueTest, HoldsFiveHundredNineteenBytesInOrder) {
  for (int i = 0; i < 519; ++i) ASSERT_TRUE(queue.Put(static_cast<uint8_t>(i))) << i;
  EXPECT_EQ(queue.Count(), 519);
  EXPECT_FALSE(queue.Put(0xEE));  // the 520th is refused until one is taken
  EXPECT_EQ(queue.Get().byte, 0);
  EXPECT_TRUE(queue.Put(0xEE));
  EXPECT_FALSE(queue.Put(0xEF));
  // Byte 0 is already out, so 1 to 518 must follow before the late 0xEE.
  for (int i = 1; i < 519; ++i) ASSERT_EQ(queue.Get().byte, static_cast<uint8_t>(i));
  EXPECT_EQ(queue.Get().byte, 0xEE);
  EXPECT_FALSE(queue.Get().ok);
}

TEST_F(RingQueueTest, CountAcrossTheWrap) {
  // Moves both positions to 300. The next 400 bytes wrap the write position to 180, so Count has
  // to correct a negative difference.
  for (int i = 0; i < 300; ++i) queue.Put(1);
  for (int i = 0; i < 300; ++i) queue.Get();
  EXPECT_EQ(queue.Count(), 0);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(queue.Put(static_cast<uint8_t>(i)));
  EXPECT_EQ(queue.Count(), 400);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(queue.Get().byte, static_cast<uint8_t>(i));
}

TEST_F(RingQueueTest, FlushEmptiesAndOperationsRestoreTheInterruptFlag) {
  queue.Put(7);
  queue.Put(8);
  // Both states are tried because an operation that simply enabled interrupts at its end would
  // pass with true alone.
  for (bool enabled : {true, false}) {
    enabled ? machine.EnableInterrupts() : machine.DisableInterrupts();
    queue.Put(9);
    queue.Get();
    EXPECT_EQ(machine.InterruptsEnabled(), enabled);
  }
  queue.Flush();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_FALSE(queue.Get().ok);
}

}  // namespace
}  // namespace board_link
