/*
 * Plays scripted clock readings, sleeps and wake-ups into a StallGuard and checks the PC's time at
 * each reading. Every case starts with a fresh guard, and its steps run in order because each
 * reading depends on the time already dropped and on the sleep under way. Wall times are literals,
 * so a stall of seconds costs the test nothing.
 */
#include "platform/host/stall_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

constexpr Nanos kMs = kMillisecond;

// A step: the PC goes to sleep until `sleep` (or stays awake), and the wall
// clock is read at `wall`.
struct Step {
  enum Kind : uint8_t { kRead, kSleep, kWake } kind;
  // Not used by a wake-up; the cases pass 0.
  Nanos value;  // the wall reading, or the sleep's due
  Nanos pc = 0;  // for a read: the PC's time
};

TEST(StallGuard, APCResumesWhereItStoppedAfterAGapItCouldNotHaveRunThrough) {
  using K = Step::Kind;
  // From 10 ms, a reading at 70 is a gap of 60, over the limit of about 54.9: all 60 are dropped,
  // the PC stays at 10, and wall 75 becomes 15. In the stopped sleep the PC returns to 30, where
  // the sleep began, not to its due time of 40.
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"readings close together pass as they are",
       {{K::kRead, 0, 0}, {K::kRead, 10 * kMs, 10 * kMs}, {K::kRead, 64 * kMs, 64 * kMs}}},
      {"a gap of up to a tick is lived through",
       {{K::kRead, 50 * kMs, 50 * kMs}, {K::kRead, 104 * kMs, 104 * kMs}}},
      {"a gap of just over a tick is left out, not replayed",
       {{K::kRead, 10 * kMs, 10 * kMs}, {K::kRead, 70 * kMs, 10 * kMs}, {K::kRead, 75 * kMs, 15 * kMs}}},
      {"a longer gap while running is left out",
       {{K::kRead, 10 * kMs, 10 * kMs},
        {K::kRead, 5010 * kMs, 10 * kMs},
        {K::kRead, 5020 * kMs, 20 * kMs}}},
      {"so is the time before the first reading, if long",
       {{K::kRead, 3000 * kMs, 0}, {K::kRead, 3001 * kMs, 1 * kMs}}},
      {"a sleep may last until its due time, and a tick past it",
       {{K::kRead, 0, 0}, {K::kSleep, 2000 * kMs}, {K::kRead, 2050 * kMs, 2050 * kMs}, {K::kWake, 0},
        {K::kRead, 2060 * kMs, 2060 * kMs}}},
      {"a sleep stopped for seconds begins again where it began",
       {{K::kRead, 30 * kMs, 30 * kMs}, {K::kSleep, 40 * kMs}, {K::kRead, 5040 * kMs, 30 * kMs}, {K::kWake, 0},
        {K::kRead, 5045 * kMs, 35 * kMs}}},
      {"a sleep until input may last any time",
       {{K::kRead, 0, 0}, {K::kSleep, kNever}, {K::kRead, 60'000 * kMs, 60'000 * kMs}}},
      {"once awake, the sleep's due time no longer counts",
       {{K::kRead, 0, 0}, {K::kSleep, 1000 * kMs}, {K::kRead, 5 * kMs, 5 * kMs}, {K::kWake, 0},
        {K::kRead, 900 * kMs, 5 * kMs}}},
      {"two stalls add up",
       {{K::kRead, 10 * kMs, 10 * kMs}, {K::kRead, 1010 * kMs, 10 * kMs}, {K::kRead, 1020 * kMs, 20 * kMs},
        {K::kRead, 3020 * kMs, 20 * kMs}, {K::kRead, 3021 * kMs, 21 * kMs}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StallGuard guard;
    for (const Step& step : c.steps) {
      if (step.kind == K::kSleep) guard.Sleeping(step.value);
      // Waking removes the due time from the comparison. In the case with a sleep until 1000 ms,
      // wall 900 would pass if the sleep still counted; awake, the gap from 5 is 895 and is
      // dropped.
      if (step.kind == K::kWake) guard.Awake();
      if (step.kind == K::kRead) {
        EXPECT_EQ(guard.PcTime(step.value), step.pc) << "wall " << step.value;
      }
    }
  }
}

}  // namespace
}  // namespace platform
