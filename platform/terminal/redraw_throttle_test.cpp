#include "platform/terminal/redraw_throttle.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr Nanos kFrame = RedrawThrottle::kFrame;

// Sleeps of `step` back to back for `duration` of virtual time; counts the looks.
int LooksWhileSleeping(Nanos step, Nanos duration) {
  RedrawThrottle throttle;
  int looks = 0;
  for (Nanos now = 0; now < duration; now += step) {
    if (throttle.ShouldLook(now, now + step)) {
      throttle.Looked(now);
      ++looks;
    }
  }
  return looks;
}

TEST(RedrawThrottle, ABusyProgramIsLookedAtAboutSixtyTimesASecond) {
  // Waits for one serial character after another: a millisecond each.
  EXPECT_EQ(LooksWhileSleeping(kMillisecond, kSecond), 59);
  EXPECT_EQ(LooksWhileSleeping(10 * kMicrosecond, kSecond), 60);
}

TEST(RedrawThrottle, EveryWaitLongerThanAFrameIsLookedAtFirst) {
  // The BIOS waiting for a key sleeps tick by tick.
  const Nanos tick = 54'925'401;
  EXPECT_EQ(LooksWhileSleeping(tick, 10 * tick), 10);
  RedrawThrottle throttle;
  throttle.Looked(0);
  EXPECT_TRUE(throttle.ShouldLook(kMillisecond, kNever));
  EXPECT_TRUE(throttle.ShouldLook(kMillisecond, kMillisecond + kFrame + 1));
  EXPECT_FALSE(throttle.ShouldLook(kMillisecond, kMillisecond + kFrame));
}

TEST(RedrawThrottle, TheFirstWaitIsLookedAtWhateverItsLength) {
  RedrawThrottle throttle;
  EXPECT_TRUE(throttle.ShouldLook(0, kMicrosecond));
}

}  // namespace
}  // namespace platform
