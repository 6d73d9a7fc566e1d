/*
 * Runs the timer on a simulated PC whose virtual time moves on as the machine waits for
 * interrupts, so tick counts and elapsed time can be compared exactly. The tests cover the length
 * of a delay, the stop at zero with chaining, and putting the old vector back.
 */
#include "console/tick_timer.h"

#include <gtest/gtest.h>

namespace console {
namespace {

using platform::Nanos;
using platform::Pit8253;

class TickTimerTest : public ::testing::Test {
 protected:
  // Runs virtual time to just after tick n.
  void RunToTick(uint64_t n) {
    while (pc.pit.ticks() < n) pc.machine.WaitForInterrupt();
  }

  // The order matters: each member is passed to the constructor of the next.
  platform::VirtualClock clock;
  platform::Pc pc{clock, {}};
  TickTimer timer{pc};
};

TEST(TickTimerDelay, CountsTicksFromWhereverItStarts) {
  struct Case {
    uint16_t ticks;
    uint64_t ticks_passed;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{20, 20}}) {
    platform::VirtualClock clock;
    platform::Pc pc(clock, {});
    TickTimer timer(pc);
    timer.InstallTickHook();
    while (pc.pit.ticks() < 3) pc.machine.WaitForInterrupt();
    const Nanos start = pc.machine.Now();
    timer.Delay(c.ticks);
    EXPECT_EQ(pc.pit.ticks() - 3, c.ticks_passed) << c.ticks;
    // The delay starts right at tick 3, so a delay of 2 must end exactly at the time of tick 5,
    // and a delay of 0 takes no time.
    EXPECT_EQ(pc.machine.Now() - start, static_cast<Nanos>(Pit8253::TickTime(3 + c.ticks_passed) - Pit8253::TickTime(3)));
  }
}

TEST_F(TickTimerTest, CountersStopAtZeroAndTheHookChains) {
  int chained = 0;
  pc.machine.SetVector(TickTimer::kUserTickVector,
                       platform::Vector{[](void* count) { ++*static_cast<int*>(count); }, &chained});
  timer.InstallTickHook();
  timer.TimeoutTicks = 2;
  timer.BeepTicks = 1;
  timer.DirectoryTicks = 72;
  RunToTick(5);
  EXPECT_EQ(timer.TimeoutTicks, 0);
  EXPECT_EQ(timer.BeepTicks, 0);
  // 72 less five ticks, while the counters set to 2 and 1 stayed at 0 instead of wrapping.
  EXPECT_EQ(timer.DirectoryTicks, 67);
  EXPECT_EQ(chained, 5);
}

TEST_F(TickTimerTest, RemoveTickHookPutsTheOldVectorBackAndWithoutInstallDoesNothing) {
  const platform::Vector bios_vector = pc.machine.GetVector(TickTimer::kUserTickVector);
  // No vector has been kept yet, so this returns before touching the table.
  timer.RemoveTickHook();
  EXPECT_EQ(pc.machine.GetVector(TickTimer::kUserTickVector), bios_vector);

  timer.InstallTickHook();
  EXPECT_NE(pc.machine.GetVector(TickTimer::kUserTickVector), bios_vector);
  timer.RemoveTickHook();
  EXPECT_EQ(pc.machine.GetVector(TickTimer::kUserTickVector), bios_vector);
  timer.TimeoutTicks = 3;
  RunToTick(4);
  EXPECT_EQ(timer.TimeoutTicks, 3);  // no longer counted
}

}  // namespace
}  // namespace console
