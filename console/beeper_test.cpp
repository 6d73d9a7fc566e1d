/*
 * Plays one beep on a PC driven by a virtual clock and checks the speaker changes that a listener
 * logged: their order, divisors and exact tick times, then the port bits left behind.
 */
#include "console/beeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace console {
namespace {

using platform::Nanos;
using platform::Pit8253;

struct ToneLog : platform::SpeakerListener {
  struct Tone {
    Nanos at;
    bool sounding;
    uint32_t divisor;
  };
  void SpeakerChanged(Nanos now, bool sounding, uint32_t divisor) override {
    tones.push_back({now, sounding, divisor});
  }
  std::vector<Tone> tones;
};

TEST(Beeper, ThreeRisingTonesOfTwoTicksThenTheSpeakerOff) {
  platform::VirtualClock clock;
  platform::Pc pc(clock, {});
  ToneLog log;
  pc.pit.SetListener(&log);
  TickTimer timer(pc);
  timer.InstallTickHook();
  pc.machine.Out(Pit8253::kSpeakerPort, 0xF0);  // bits the beep must leave alone
  while (pc.pit.ticks() < 1) pc.machine.WaitForInterrupt();

  Beeper(pc, timer).Beep();

  // Three tones and the switch-off; the speaker stays on between tones, so no silent entry
  // separates them.
  ASSERT_EQ(log.tones.size(), 4u);
  // The beeper's divisors in decimal: 0x4B0, 0x320 and 0x258.
  const uint32_t divisors[] = {1200, 800, 600};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(log.tones[i].sounding);
    EXPECT_EQ(log.tones[i].divisor, divisors[i]);
  }
  EXPECT_FALSE(log.tones[3].sounding);
  // Started just after tick 1: the tones change at ticks 3 and 5, the speaker goes off at tick 7.
  EXPECT_EQ(log.tones[0].at, Pit8253::TickTime(1));
  EXPECT_EQ(log.tones[1].at, Pit8253::TickTime(3));
  EXPECT_EQ(log.tones[2].at, Pit8253::TickTime(5));
  EXPECT_EQ(log.tones[3].at, Pit8253::TickTime(7));
  // The beep sets the low two bits, 0xF0 to 0xF3, and clears just those at its end.
  EXPECT_EQ(pc.machine.In(Pit8253::kSpeakerPort), 0xF0);
}

}  // namespace
}  // namespace console
