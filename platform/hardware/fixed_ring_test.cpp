#include "platform/hardware/fixed_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(FixedRing, HoldsNItemsInOrderAcrossTheWrap) {
  FixedRing<int, 4> ring;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.Push(i));
  ring.Drop(2);  // the oldest now sits at the third place
  for (int i = 3; i < 6; ++i) ASSERT_TRUE(ring.Push(i));
  EXPECT_TRUE(ring.full());
  EXPECT_FALSE(ring.Push(99));

  // One write() takes the run up to the end of storage, the next one the rest.
  std::vector<int> runs;
  while (!ring.empty()) {
    const std::span<const int> run = ring.FrontRun();
    ASSERT_FALSE(run.empty());
    runs.push_back(static_cast<int>(run.size()));
    ring.Drop(run.size());
  }
  EXPECT_EQ(runs, (std::vector<int>{2, 2}));

  ASSERT_TRUE(ring.Push(7));
  EXPECT_EQ(ring.front(), 7);
  ring.Clear();
  EXPECT_TRUE(ring.empty());
  EXPECT_TRUE(ring.FrontRun().empty());
}

}  // namespace
}  // namespace platform
